#include "runtime/installedRuntimes.h"

#include <glob.h>

#include <set>

#include "util/pathServices.h"
#include "util/strings.h"

void addInstalledJavaPrograms(const std::vector<std::string>& patterns,
                              const char* javaProgram,
                              std::vector<std::string>* programs) {
  std::set<std::string> seen;
  for (const std::string& pattern : patterns) {
    glob_t matches;
    if (glob(pattern.c_str(), GLOB_ONLYDIR, nullptr, &matches) != 0) {
      globfree(&matches);
      continue;
    }
    for (size_t i = 0; i < matches.gl_pathc; i++) {
      std::string program =
          std::string(matches.gl_pathv[i]) + "/" + javaProgram;
      if (!isExecutableFile(program.c_str())) continue;
      // Named by its real path: distributions link one runtime under
      // several names.
      ownedString canonical(createAbsolutePath(program.c_str(), ""));
      if (seen.insert(canonical.get()).second)
        programs->push_back(canonical.get());
    }
    globfree(&matches);
  }
}
