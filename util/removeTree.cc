#include "util/removeTree.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "util/directoryEntries.h"
#include "util/fileHandles.h"
#include "util/posixFile.h"

namespace {

// Empties the directory open as `fd` and returns whether all of it went.
bool emptyDirectory(int fd) {
  // The names are read first: removing while reading may skip entries.
  std::vector<directoryEntry> entries;
  if (!readDirectory(fd, &entries)) return false;
  bool whole = true;
  int saved = 0;
  for (const directoryEntry& entry : entries) {
    if (!removeTree(fd, entry.name)) {
      whole = false;
      saved = errno;
    }
  }
  if (!whole) errno = saved;
  return whole;
}

}  // namespace

bool removeTree(int parentFd, const std::string& name) {
  if (unlinkat(parentFd, name.c_str(), 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR && errno != EPERM) return false;
  fileDescriptor directory(
      openFileAt(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
  if (!directory.valid()) return errno == ENOENT;
  bool emptied = emptyDirectory(directory.get());
  int saved = errno;
  directory.reset();
  if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
    return emptied;
  if (!emptied) errno = saved;
  return false;
}
