// The in-process runner: runs a launch description inside the launcher's own
// process through the JNI invocation interface. Back-ends supply the
// VM-creation entry point through getJniCreateVmPtr; this class links no
// Java library itself.
#ifndef LAUNCHER_RUNNERS_INPROCESS_JNIVM_H
#define LAUNCHER_RUNNERS_INPROCESS_JNIVM_H

#include <jni.h>

#include "launch/javaVm.h"
#include "runtime/javaCommandLine.h"

class launchContext;
class cachedCommandLine;

// The signature of JNI_CreateJavaVM.
typedef jint(JNICALL* jniCreateVmFunction)(JavaVM** vm, void** env, void* args);

// Carries a pending Java exception out of a JNI call; run() catches it.
class jniException {
 public:
  explicit jniException(jthrowable throwable) : throwable(throwable) {}
  jthrowable throwable;
};

class jniVm : public javaVm {
 public:
  jniVm();
  ~jniVm();

  // Creates the Java VM with the exit hook, the class path, the boot path
  // and the VM options, binds the file-association natives, calls the main
  // class's static main with the parameters and destroys the VM. Throws
  // "Main class not defined." and "VM creation failed."; a Java exception
  // (main throws, the main class or its main method is missing, the natives
  // cannot be registered) is described on standard error and sets the exit
  // code 1, as the java program does. Temporary files go to `launch`, which
  // must outlive the VM (the exit hook reads it).
  void run(launchContext& launch) override;

  // Returns the address of a function with the signature of
  // JNI_CreateJavaVM, or null when the back-end has none. `javaPath` (may be
  // null) is the description's Java path.
  virtual jniCreateVmFunction getJniCreateVmPtr(char* javaPath) = 0;

  // What the exit hook does for the run in progress when Java ends the
  // process (System.exit, Runtime.halt, or the end of DestroyJavaVM with
  // an exit code): hands the start-up cache's class list to its creation,
  // deletes the launch's temporary files, records `code`, restarts the
  // launcher on the restart code and ends the process with `code`.
  [[noreturn]] void endedByJava(int code);

 protected:
  // Throws a jniException when a Java exception is pending, leaving it
  // pending.
  void jniCheck();
  // Returns a new local reference to a Java string decoded from the bytes of
  // `s` with the runtime's default character set. Does not check for a
  // pending exception.
  jstring platformToJavaString(const char* s);

  JavaVM* jvm;
  JNIEnv* env;

 private:
  // Creates the VM with `line`'s options after the exit hook; throws "VM
  // creation failed.".
  void createVm(jniCreateVmFunction create, const javaCommandLine& line);
  void callMain(const javaCommandLine& line);

  // The launch and cache of the run in progress, for endedByJava; null
  // outside run().
  launchContext* launch = nullptr;
  cachedCommandLine* cache = nullptr;
};

// The one process-wide hook of the launcher. The VM's "exit" hook receives
// no pointer of the launcher's, so it reaches the in-process run that it
// ends through this: set by jniVm::run before the VM is created, and read
// only by exitHook.
extern jniVm* HACKvm;

// The VM's "exit" hook: HACKvm->endedByJava(code). Safe on any Java thread;
// a second concurrent call waits for the first to end the process. Does not
// return.
void JNICALL exitHook(jint code);

#endif
