#include "util/directoryEntries.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "util/fileHandles.h"
#include "util/posixFile.h"

namespace {

// Reads the stream `opened` (taken over; null when opening failed).
bool readStream(DIR* opened, std::vector<directoryEntry>* entries) {
  entries->clear();
  if (!opened) return false;
  directoryStream directory(opened);
  errno = 0;
  while (const struct dirent* entry = readdir(directory.get())) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
      entries->push_back({entry->d_name, entry->d_type});
    errno = 0;
  }
  if (errno != 0) {
    entries->clear();
    return false;
  }
  // std::string compares as unsigned bytes: the order of strcmp.
  std::sort(entries->begin(), entries->end(),
            [](const directoryEntry& a, const directoryEntry& b) {
              return a.name < b.name;
            });
  return true;
}

}  // namespace

bool readDirectory(int directoryFd, std::vector<directoryEntry>* entries) {
  // A descriptor of its own: a stream reads from its descriptor's position
  // and closes it.
  fileDescriptor own(openFileAt(directoryFd, ".", O_RDONLY | O_DIRECTORY));
  if (!own.valid()) {
    entries->clear();
    return false;
  }
  DIR* opened = fdopendir(own.get());
  if (opened) own.release();
  return readStream(opened, entries);
}

bool readDirectory(const std::string& path,
                   std::vector<directoryEntry>* entries) {
  return readStream(opendir(path.c_str()), entries);
}

std::vector<std::string> directoryNames(const std::string& path) {
  std::vector<directoryEntry> entries;
  readDirectory(path, &entries);
  std::vector<std::string> names;
  for (const directoryEntry& entry : entries) names.push_back(entry.name);
  return names;
}
