/*
 * Closes, hands over and replaces the one descriptor a fileDescriptor holds, with -1 as none.
 */
#include "util/fileHandles.h"

#include <errno.h>
#include <unistd.h>

fileDescriptor::~fileDescriptor() {
  if (fd >= 0) ::close(fd);
}

fileDescriptor& fileDescriptor::operator=(fileDescriptor&& other) noexcept {
  reset(other.release());
  return *this;
}

int fileDescriptor::release() {
  int released = fd;
  fd = -1;
  return released;
}

void fileDescriptor::reset(int newFd) {
  // Resetting to the descriptor already held keeps it open.
  if (fd >= 0 && fd != newFd) ::close(fd);
  fd = newFd;
}

int fileDescriptor::close() {
  int closing = release();
  if (closing < 0) return 0;
  if (::close(closing) == 0 || errno == EINTR) return 0;
  return -1;
}
