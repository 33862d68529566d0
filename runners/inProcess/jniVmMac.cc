/*
 * Supplies jniVm's entry point by delegating to the platform's loadJniCreateVm.
 */
#include "runners/inProcess/jniVmMac.h"

jniVmMac::jniVmMac() {}

jniVmMac::~jniVmMac() {}

jniCreateVmFunction jniVmMac::getJniCreateVmPtr(char*) {
  return loadJniCreateVm(this);
}
