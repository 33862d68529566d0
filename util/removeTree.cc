#include "util/removeTree.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "util/fileHandles.h"

namespace {

// Empties the directory open as `fd` (taken over) and returns whether all
// of it went.
bool emptyDirectory(int fd) {
  DIR* opened = fdopendir(fd);
  if (!opened) {
    close(fd);
    return false;
  }
  directoryStream directory(opened);
  // The names are read first: removing while reading may skip entries.
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(directory.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  bool whole = true;
  int saved = 0;
  for (const std::string& name : names) {
    if (!removeTree(dirfd(directory.get()), name)) {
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
  int fd;
  do {
    fd = openat(parentFd, name.c_str(),
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT;
  bool emptied = emptyDirectory(fd);
  int saved = errno;
  if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
    return emptied;
  if (!emptied) errno = saved;
  return false;
}
