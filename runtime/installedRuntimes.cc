#include "runtime/installedRuntimes.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "util/fileHandles.h"
#include "util/pathServices.h"
#include "util/strings.h"

namespace {

// The names in `place.directory` that start with its prefix and not with
// ".", in byte order.
std::vector<std::string> matchingNames(const runtimePlace& place) {
  std::vector<std::string> names;
  directoryStream directory(opendir(place.directory.c_str()));
  if (!directory) return names;
  while (const struct dirent* entry = readdir(directory.get())) {
    const char* name = entry->d_name;
    if (name[0] == '.' ||
        strncmp(name, place.prefix.c_str(), place.prefix.size()) != 0)
      continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void addInstalledJavaPrograms(const std::vector<runtimePlace>& places,
                              const char* javaProgram,
                              std::vector<std::string>* programs) {
  std::set<std::string> seen;
  for (const runtimePlace& place : places) {
    for (const std::string& name : matchingNames(place)) {
      std::string program =
          place.directory + "/" + name + place.below + "/" + javaProgram;
      if (!isExecutableFile(program.c_str())) continue;
      // Named by its real path: distributions link one runtime under
      // several names.
      ownedString canonical(createAbsolutePath(program.c_str(), ""));
      if (seen.insert(canonical.get()).second)
        programs->push_back(canonical.get());
    }
  }
}
