// On a Mac the entry point is the JavaVM framework's, linked by the build.
#include "runners/inProcess/jniVmMac.h"

jniCreateVmFunction loadJniCreateVm(javaVm*) {
  return reinterpret_cast<jniCreateVmFunction>(JNI_CreateJavaVM);
}
