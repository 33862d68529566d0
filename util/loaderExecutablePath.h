// The dynamic loader's record of the executable's path, which the Mac
// variant of the running-executable lookup reads. On a Mac this is the
// system's _NSGetExecutablePath; elsewhere a stand-in with the same contract
// (loaderExecutablePathStandIn.cc) lets that variant build and be tested.
#ifndef LAUNCHER_UTIL_LOADEREXECUTABLEPATH_H
#define LAUNCHER_UTIL_LOADEREXECUTABLEPATH_H

#include <cstdint>

// Copies the path of the running executable, NUL-terminated, into `buffer`
// of `*size` bytes and returns 0. When it does not fit, or the path cannot be
// found, returns -1; `*size` then holds the size needed (0 when there is no
// path at all). The path may be relative and may pass through symbolic
// links.
int loaderExecutablePath(char* buffer, uint32_t* size);

#endif
