#include "runners/inProcess/jniVm.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "launch/cachedCommandLine.h"
#include "launch/launchContext.h"
#include "runners/inProcess/fileAssociation.h"
#include "runtime/javaRuntimeVersion.h"
#include "util/processGlobals.h"
#include "util/strings.h"

jniVm* HACKvm = nullptr;

namespace {

// The path of the library that holds `create`: the runtime that runs in
// process, "" when it cannot be told.
std::string runtimeLibraryOf(jniCreateVmFunction create) {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(create), &info) == 0 || !info.dli_fname)
    return "";
  return info.dli_fname;
}

}  // namespace

jniVm::jniVm() : jvm(nullptr), env(nullptr) {}

jniVm::~jniVm() {}

void jniVm::run(launchContext& launch) {
  if (!mainClass) throw createStringCopy("Main class not defined.");
  jniCreateVmFunction create = getJniCreateVmPtr(javaPath);
  if (!create) throw createStringCopy("No Java VM entry point available.");

  std::string library = runtimeLibraryOf(create);
  int version = getLibraryRuntimeVersion(library.c_str());
  cachedCommandLine cached(*this, launch, library.c_str(), version,
                           startupCache::inProcess);
  const javaCommandLine& line = cached.line();

  this->launch = &launch;
  cache = &cached;
  HACKvm = this;
  createVm(create, line);
  try {
    callMain(line);
  } catch (jniException&) {
    // As the java program does: the exception is described and the launch
    // ends with status 1, unless another thread ends the process first.
    env->ExceptionDescribe();
    env->ExceptionClear();
    setExitCode(1);
  }
  jvm->DestroyJavaVM();
  cached.afterJava();
  cache = nullptr;
  this->launch = nullptr;
}

void jniVm::createVm(jniCreateVmFunction create, const javaCommandLine& line) {
  std::vector<JavaVMOption> options;
  options.push_back(
      {const_cast<char*>("exit"), reinterpret_cast<void*>(exitHook)});
  for (char* option : line.getOptions()) options.push_back({option, nullptr});
  line.echoHead(javaPath ? javaPath : "java");
  fflush(stdout);

  JavaVMInitArgs args;
  args.version = JNI_VERSION_1_2;
  args.nOptions = (jint)options.size();
  args.options = options.data();
  args.ignoreUnrecognized = JNI_FALSE;
  if (create(&jvm, reinterpret_cast<void**>(&env), &args) != 0)
    throw createStringCopy("VM creation failed.");
}

void jniVm::callMain(const javaCommandLine& line) {
  jclass association =
      env->FindClass("com/tavimor/lumenwork/util/FileAssociation");
  if (association) {
    env->RegisterNatives(association, methods, 2);
    jniCheck();
  } else {
    env->ExceptionClear();
  }
  jclass stringClass = env->FindClass("java/lang/String");
  jniCheck();
  jobjectArray arguments =
      env->NewObjectArray(params.size(), stringClass, nullptr);
  jniCheck();
  line.echoParams();
  if (debug) putchar('\n');
  fflush(stdout);
  for (int i = 0; i < params.size(); i++) {
    jstring argument = platformToJavaString(params[i]);
    jniCheck();
    env->SetObjectArrayElement(arguments, i, argument);
    jniCheck();
    env->DeleteLocalRef(argument);
  }
  jclass mainClassRef = env->FindClass(mainClass);
  jniCheck();
  jmethodID mainMethod =
      env->GetStaticMethodID(mainClassRef, "main", "([Ljava/lang/String;)V");
  jniCheck();
  env->CallStaticVoidMethod(mainClassRef, mainMethod, arguments);
  jniCheck();
  // A main that returns leaves the code at 0; a System.exit from another
  // thread ends the process in the exit hook.
  setExitCode(0);
}

void jniVm::jniCheck() {
  jthrowable pending = env->ExceptionOccurred();
  if (pending) throw jniException(pending);
}

jstring jniVm::platformToJavaString(const char* s) {
  jclass stringClass = env->FindClass("java/lang/String");
  if (!stringClass) return nullptr;
  jmethodID constructor = env->GetMethodID(stringClass, "<init>", "([B)V");
  if (!constructor) return nullptr;
  jsize length = (jsize)strlen(s);
  jbyteArray bytes = env->NewByteArray(length);
  if (!bytes) return nullptr;
  env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(s));
  jstring result =
      static_cast<jstring>(env->NewObject(stringClass, constructor, bytes));
  env->DeleteLocalRef(bytes);
  env->DeleteLocalRef(stringClass);
  return result;
}

void jniVm::endedByJava(int code) {
  // The runtime has listed every class it loaded by now; the creation of
  // the archive waits for this process to end before it reads the list.
  if (cache) cache->afterJava();
  if (launch) launch->deleteTempFiles();
  setExitCode(code);
  if (launch && shouldRestart()) launch->restart();
  exit(code);
}

void JNICALL exitHook(jint code) {
  // Only the first caller ends the process; another thread that asks to
  // exit meanwhile waits here until it does.
  static std::atomic<bool> exiting(false);
  if (exiting.exchange(true)) {
    for (;;) pause();
  }
  if (HACKvm) HACKvm->endedByJava(code);
  exit(code);
}
