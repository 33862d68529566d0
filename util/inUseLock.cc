/*
 * Opens a lock file and takes a shared or exclusive flock on it without waiting; the lock lasts
 * while the returned descriptor is held.
 */
#include "util/inUseLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include "util/posixFile.h"

namespace {

int openLockFile(int directoryFd, const std::string& name) {
  return openFileAt(directoryFd, name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
}

}  // namespace

fileDescriptor lockInUse(int directoryFd, const std::string& name) {
  fileDescriptor fd(openLockFile(directoryFd, name));
  if (fd.valid() && lockFile(fd.get(), LOCK_SH | LOCK_NB) != 0) fd.reset();
  return fd;
}

useClaim claimUnused(int directoryFd, const std::string& name,
                     fileDescriptor* held) {
  fileDescriptor fd(openLockFile(directoryFd, name));
  // Only a missing file counts as missing; any other failure to open counts as in use, so nothing
  // is removed.
  if (!fd.valid()) return errno == ENOENT ? useClaim::missing : useClaim::inUse;
  if (lockFile(fd.get(), LOCK_EX | LOCK_NB) != 0) return useClaim::inUse;
  *held = std::move(fd);
  return useClaim::unused;
}
