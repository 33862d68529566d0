// The one process-wide setting of a launch: whether "+DEBUG" traces are on.
// Everything else about a launch travels in its launchContext; the one
// process-wide hook, for the in-process exit hook, is HACKvm
// (runners/inProcess/jniVm.h).
#ifndef LAUNCHER_UTIL_PROCESSGLOBALS_H
#define LAUNCHER_UTIL_PROCESSGLOBALS_H

// Non-zero while "+DEBUG" trace output is on. Written only during the
// argument scan, before any other thread exists.
extern int debug;

#endif
