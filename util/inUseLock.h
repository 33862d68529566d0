// Marking what a running Java uses (an extracted runtime, a class archive)
// as in use, so that nobody removes it under it: each launch that hands a
// file or directory to Java holds a shared lock (flock) on one file of it
// for as long as its Java runs; whoever removes it first takes the lock
// exclusively without waiting, and leaves it when that fails.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_UTIL_INUSELOCK_H
#define LAUNCHER_UTIL_INUSELOCK_H

#include <string>

#include "util/fileHandles.h"

// Opens `name` in the directory open as `directoryFd` (AT_FDCWD: any path)
// without following a final symbolic link, close-on-exec, and takes a
// shared lock on it without waiting. Returns the locked descriptor, or an
// invalid one, with errno set, when the file is missing or being removed
// (EWOULDBLOCK: someone holds it exclusively).
fileDescriptor lockInUse(int directoryFd, const std::string& name);

// What claimUnused finds.
enum class useClaim { unused, missing, inUse };

// Whether nobody holds `name` (in the directory open as `directoryFd`) in
// use: opens it as lockInUse does and takes an exclusive lock without
// waiting. unused: the lock is taken and kept in `*held` until the caller
// has removed what it stands for; missing: there is no such file (nobody
// can hold it); inUse: a launch holds it, or it cannot be opened for
// another reason (then nothing is removed either).
useClaim claimUnused(int directoryFd, const std::string& name,
                     fileDescriptor* held);

#endif
