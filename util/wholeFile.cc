/*
 * Reads a file to its end in fixed chunks, retrying open and read on EINTR, so a file that reports
 * no size is still read whole.
 */
#include "util/wholeFile.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "util/fileHandles.h"

bool readWholeFile(const std::string& path, std::string* text) {
  int opened;
  do {
    opened = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (opened < 0 && errno == EINTR);
  fileDescriptor fd(opened);
  if (!fd.valid()) return false;
  std::vector<char> chunk(65536);
  text->clear();
  for (;;) {
    ssize_t n = read(fd.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A zero-byte read is the end of file, and only then does the call succeed.
    if (n == 0) return true;
    text->append(chunk.data(), n);
  }
}
