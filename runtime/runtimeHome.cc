/*
 * Works out a runtime home by resolving links and climbing a fixed number of directories. Where
 * the climb could end in more than one place, a "release" file decides.
 */
#include "runtime/runtimeHome.h"

#include <unistd.h>

#include "util/canonicalPath.h"
#include "util/pathText.h"
#include "util/strings.h"

namespace {

std::string canonical(const char* path) {
  ownedString resolved(createCanonicalPath(path));
  return resolved ? resolved.get() : "";
}

bool holdsRelease(const std::string& directory) {
  return !directory.empty() &&
         access((directory + "/release").c_str(), F_OK) == 0;
}

}  // namespace

std::string runtimeHomeOfProgram(const char* javaProgram) {
  std::string program = canonical(javaProgram);
  if (program.empty()) return "";
  std::string home = ancestorOf(program, 2);
  std::string outer = ancestorOf(program, 3);
  // For jdk/jre/bin/java, home is jdk/jre and outer is jdk. Outer wins only when jre lacks a
  // release file and jdk has one. Otherwise home is returned even without a release file.
  if (!holdsRelease(home) && holdsRelease(outer)) return outer;
  return home;
}

std::string runtimeHomeOfLibrary(const char* library) {
  std::string resolved = canonical(library);
  if (resolved.empty()) return "";
  // Tries the nearest level first: 3 for lib/server/libjvm.so, 5 for
  // jre/lib/<arch>/server/libjvm.so.
  for (int levels = 3; levels <= 5; levels++) {
    std::string home = ancestorOf(resolved, levels);
    if (holdsRelease(home)) return home;
  }
  return "";
}
