/*
 * Runs a launch inside the launcher's own process. run() finds the creation entry point and reads
 * the runtime version from the library holding it. It lets the start-up cache add its options,
 * builds the options with the exit hook first, creates the VM and hands over to callMain. callMain
 * registers the natives, builds the String array and calls main. exitHook reads the globals HACKvm
 * and HACKstartupCache, so run sets both before the VM exists.
 */
#include "vm/jniVm.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/restart.h"
#include "util/platformConventions.h"
#include "util/processGlobals.h"
#include "util/strings.h"
#include "vm/fileAssociation.h"
#include "vm/javaCommandLine.h"
#include "vm/javaRuntimeVersion.h"
#include "vm/startupCache.h"

javaVm* HACKvm = nullptr;
startupCache* HACKstartupCache = nullptr;

namespace {

// The path of the library that holds `create`: the runtime that runs in
// process, "" when it cannot be told.
std::string runtimeLibraryOf(jniCreateVmFunction create) {
  // dladdr maps the function's address to the file of the shared object holding it. No match gives
  // "", which the cache then receives as the runtime.
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(create), &info) == 0 || !info.dli_fname)
    return "";
  return info.dli_fname;
}

}  // namespace
// Written by exitHook on whichever Java thread asks to exit; callMain reads it once main returns.
volatile jint jniExitCode = 0;

jniVm::jniVm() : jvm(nullptr), env(nullptr) {}

jniVm::~jniVm() {}

void jniVm::run() {
  if (!mainClass) throw createStringCopy("Main class not defined.");
  jniCreateVmFunction create = getJniCreateVmPtr(javaPath);
  if (!create) throw createStringCopy("No Java VM entry point available.");

  int version = getLibraryRuntimeVersion(reinterpret_cast<void*>(create));
  // The cache is built before the command line because it appends its options to vmOptions, which
  // the line and the array size below both read.
  startupCache cache(*this, runtimeLibraryOf(create).c_str(), version,
                     startupCache::inProcess);
  HACKstartupCache = &cache;

  // In process the line holds at most one class path option and one boot option besides the VM
  // options. With the exit hook that is at most size + 3 slots.
  std::vector<JavaVMOption> options(vmOptions.size() + 5);
  int count = 0;
  // The VM calls the hook carried in this option's extraInfo when the program exits.
  options[count].optionString = const_cast<char*>("exit");
  options[count++].extraInfo = reinterpret_cast<void*>(exitHook);
  HACKvm = this;

  javaCommandLine line(*this, version, javaCommandLine::forInProcess);
  for (char* option : line.getOptions()) {
    options[count].optionString = option;
    options[count++].extraInfo = nullptr;
  }
  line.echoHead(javaPath ? javaPath : "java");
  fflush(stdout);

  JavaVMInitArgs args;
  args.version = JNI_VERSION_1_2;
  args.nOptions = count;
  args.options = options.data();
  args.ignoreUnrecognized = JNI_FALSE;
  // args points into options and into line's strings, so both stay alive until create returns.
  if (create(&jvm, reinterpret_cast<void**>(&env), &args) != 0)
    throw createStringCopy("VM creation failed.");
  options.clear();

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
  // In process the cache refuses Java 24 and later, so it never records ahead of time and needs no
  // options here; afterJava only installs the archive.
  cache.afterJava({});
  HACKstartupCache = nullptr;
}

void jniVm::callMain(const javaCommandLine& line) {
  jclass association =
      env->FindClass("com/tavimor/lumenwork/util/FileAssociation");
  if (association) {
    // 2 is the number of entries in methods. A missing class is not an error: its exception is
    // cleared and main runs without the natives.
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
  // Ends the echo line begun by echoHead.
  if (debug) putchar('\n');
  fflush(stdout);
  for (int i = 0; i < params.size(); i++) {
    // platformToJavaString checks nothing itself, hence jniCheck. DeleteLocalRef keeps local
    // references from piling up with the parameter count.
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
  setExitCode(jniExitCode);
}

void jniVm::jniCheck() {
  jthrowable pending = env->ExceptionOccurred();
  if (pending) throw jniException(pending);
}

jstring jniVm::platformToJavaString(const char* s) {
  // Each call looks up the String class anew and frees that reference before returning. A null at
  // any step returns null with the Java exception left pending.
  jclass stringClass = env->FindClass("java/lang/String");
  if (!stringClass) return nullptr;
  jmethodID constructor = env->GetMethodID(stringClass, "<init>", "([B)V");
  if (!constructor) return nullptr;
  jsize length = (jsize)strlen(s);
  jbyteArray bytes = env->NewByteArray(length);
  if (!bytes) return nullptr;
  env->SetByteArrayRegion(bytes, 0, length,
                          reinterpret_cast<const jbyte*>(s));
  jstring result =
      static_cast<jstring>(env->NewObject(stringClass, constructor, bytes));
  env->DeleteLocalRef(bytes);
  env->DeleteLocalRef(stringClass);
  return result;
}

void JNICALL exitHook(jint code) {
  // Only the first caller ends the process; another thread that asks to
  // exit meanwhile waits here until it does.
  static std::atomic<bool> exiting(false);
  if (exiting.exchange(true)) {
    for (;;) pause();
  }
  jniExitCode = code;
  // The runtime has written what it recorded by now.
  if (HACKstartupCache) HACKstartupCache->afterJava({});
  // Deleted here because exit() runs no destructors of run's locals, so neither the cache nor the
  // description cleans up.
  for (int i = 0; i < HACKtempFileArray.size(); i++)
    deleteTempFile(HACKtempFileArray[i]);
  if (HACKvm) {
    HACKvm->setExitCode(code);
    if (HACKvm->shouldRestart()) {
      // Pending output of every stream is written before HACKrestart runs.
      fflush(nullptr);
      HACKrestart();
    }
  }
  exit(code);
}
