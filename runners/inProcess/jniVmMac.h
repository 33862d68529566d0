// The runner of the Mac deliverable: the in-process run of jniVm with a
// JNI_CreateJavaVM that the back-end provides. On a Mac it is the one of the
// JavaVM framework that the program links; on other systems it is loaded
// from the libjvm of the Java runtime that the runtime search chooses.
#ifndef LAUNCHER_RUNNERS_INPROCESS_JNIVMMAC_H
#define LAUNCHER_RUNNERS_INPROCESS_JNIVMMAC_H

#include "runners/inProcess/jniVm.h"

class jniVmMac : public jniVm {
 public:
  jniVmMac();
  ~jniVmMac();

  // Returns the platform's JNI_CreateJavaVM for this launch (see
  // loadJniCreateVm); `javaPath` is this description's own.
  jniCreateVmFunction getJniCreateVmPtr(char* javaPath) override;
};

// The back-end's entry point for the launch described by `vm`, one
// definition per platform. Apple: the linked framework's JNI_CreateJavaVM,
// whatever the description says. Elsewhere: chooses the runtime as the
// child runner does ("javapath", JAVA_HOME, PATH, installed runtimes,
// "javaversion"), records its java program as the description's Java
// path, loads its libjvm and returns its JNI_CreateJavaVM; throws an owned
// message naming the runtime and the loader's reason when it cannot.
jniCreateVmFunction loadJniCreateVm(javaVm* vm);

#endif
