#include "runtime/installedRuntimes.h"

#include <set>

#include "util/directoryEntries.h"
#include "util/pathServices.h"
#include "util/pathText.h"
#include "util/strings.h"

namespace {

// The names in `place.directory` that start with its prefix and not with
// ".", in byte order.
std::vector<std::string> matchingNames(const runtimePlace& place) {
  std::vector<std::string> names;
  for (const std::string& name : directoryNames(place.directory))
    if (!startsWith(name, ".") && startsWith(name, place.prefix))
      names.push_back(name);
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
      std::string canonical = canonicalFormOf(program);
      if (seen.insert(canonical).second) programs->push_back(canonical);
    }
  }
}
