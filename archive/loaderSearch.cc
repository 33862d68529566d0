#include "archive/loaderSearch.h"

#include <fnmatch.h>

#include "util/directoryEntries.h"
#include "util/pathText.h"
#include "util/posixFile.h"

namespace {

// How deep includes may nest: a file that includes itself ends there.
const int kIncludeDepth = 8;

// The paths below `root` that the absolute pattern `pattern` matches, as
// the shell matches them ("*", "?" and "[...]" within a component; a
// leading "." only by name), without `root`, in byte order. glob(3) itself
// would raise the C library version that launcher-mac needs.
std::vector<std::string> matchingPaths(const std::string& root,
                                       const std::string& pattern) {
  std::vector<std::string> found = {""};
  size_t start = 0;
  while (start < pattern.size()) {
    size_t end = pattern.find('/', start);
    if (end == std::string::npos) end = pattern.size();
    std::string component = pattern.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::vector<std::string> next;
    for (const std::string& path : found) {
      if (component.find_first_of("*?[") == std::string::npos) {
        next.push_back(path + "/" + component);
        continue;
      }
      for (const std::string& name : directoryNames(root + path + "/"))
        if (fnmatch(component.c_str(), name.c_str(), FNM_PERIOD) == 0)
          next.push_back(path + "/" + name);
    }
    found.swap(next);
  }
  return found;
}

// Adds the directories that the loader configuration file `file` (a path
// below `root`) names to `directories`, following its includes.
void addConfiguredDirectories(const std::string& root, const std::string& file,
                              int depth,
                              std::vector<std::string>* directories) {
  if (depth > kIncludeDepth) return;
  for (std::string line : textLines(readSmallFile(root + file))) {
    line = line.substr(0, line.find('#'));
    std::vector<std::string> parts = words(line);
    if (parts.empty()) continue;
    if (parts[0] == "include") {
      for (size_t i = 1; i < parts.size(); i++) {
        std::string pattern =
            parts[i][0] == '/' ? parts[i] : directoryOf(file) + "/" + parts[i];
        for (const std::string& path : matchingPaths(root, pattern))
          addConfiguredDirectories(root, path, depth + 1, directories);
      }
    } else if (parts[0] != "hwcap" && parts[0][0] == '/') {
      std::string directory = trimmed(parts[0], "/");
      directories->push_back("/" + directory);
    }
  }
}

}  // namespace

std::vector<std::string> loaderSearchDirectories(
    const std::string& root, const std::string& machine,
    const std::string& libraryPath) {
  std::vector<std::string> directories;
  size_t start = 0;
  while (start <= libraryPath.size()) {
    size_t end = libraryPath.find_first_of(":;", start);
    if (end == std::string::npos) end = libraryPath.size();
    if (end > start)
      directories.push_back(libraryPath.substr(start, end - start));
    start = end + 1;
  }
  addConfiguredDirectories(root, "/etc/ld.so.conf", 0, &directories);
  for (const std::string& standard : standardLibraryDirectories(machine))
    directories.push_back(standard);
  return directories;
}

std::string findSystemLibrary(const std::string& root,
                              const std::vector<std::string>& directories,
                              const std::string& soname,
                              const std::string& machine,
                              elfDependencies* library) {
  for (const std::string& directory : directories) {
    std::string path = root + directory + "/" + soname;
    elfDependencies read;
    try {
      if (!readElfDependencies(path, &read)) continue;
    } catch (char* message) {
      // Missing, unreadable or damaged: the loader passes it over too.
      delete[] message;
      continue;
    }
    if (read.machine != machine) continue;
    *library = read;
    return path;
  }
  return "";
}
