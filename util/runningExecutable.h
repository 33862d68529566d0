// The file that this process runs, as the operating system knows it,
// whatever argument 0 its starter chose. One variant per deliverable, like
// the path services: runningExecutableUnix.cc and runningExecutableMac.cc.
#ifndef LAUNCHER_UTIL_RUNNINGEXECUTABLE_H
#define LAUNCHER_UTIL_RUNNINGEXECUTABLE_H

#include <sys/stat.h>

// Returns a new absolute path of the running executable and fills
// `identity` with that file's status (its st_dev and st_ino identify it), or
// returns null, leaving `identity` undefined, when the system cannot tell.
// The caller frees the path.
//
// Unix: the kernel's /proc/self/exe. The identity is the running image's
// even when its path has since been removed or replaced, so a caller can
// tell whether the path still names it.
// Mac: the loader's executable path, made canonical; the identity is that
// of the file the path names.
char* createRunningExecutablePath(struct stat* identity);

#endif
