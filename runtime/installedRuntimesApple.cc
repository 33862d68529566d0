// Where Java runtimes are installed on the Mac: the system's and the
// user's JavaVirtualMachines directories, and the per-user ones of version
// managers and IDEs.
#include "runtime/installedRuntimes.h"
#include "runtime/javaRuntimeSearch.h"

std::vector<std::string> findInstalledJavaPrograms(const std::string& root,
                                                   const char* home) {
  std::vector<runtimePlace> places = {
      {root + "/Library/Java/JavaVirtualMachines", "", "/Contents/Home"}};
  if (home && *home) {
    places.push_back({std::string(home) + "/Library/Java/JavaVirtualMachines",
                      "", "/Contents/Home"});
    places.push_back({std::string(home) + "/.sdkman/candidates/java", "", ""});
    places.push_back({std::string(home) + "/.jdks", "", ""});
  }
  std::vector<std::string> programs;
  addInstalledJavaPrograms(places, "bin/java", &programs);
  return programs;
}
