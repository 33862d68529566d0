// A launch description whose run starts nothing: directives can be carried
// out on it, and what they did read back, without running Java.
// launcher-pack checks directives on one; tests, fuzz targets and
// benchmarks use it the same way.
#ifndef LAUNCHER_LAUNCH_IDLEVM_H
#define LAUNCHER_LAUNCH_IDLEVM_H

#include "launch/javaVm.h"

class idleVm : public javaVm {
 public:
  // Does nothing; the exit code stays as it is.
  void run(launchContext&) override {}
};

#endif
