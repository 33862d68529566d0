#include "runtime/javaRuntimeVersion.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/runtimeHome.h"
#include "util/fileHandles.h"
#include "util/strings.h"

namespace {

int versionInHome(const std::string& home) {
  if (home.empty()) return 0;
  return readReleaseVersion((home + "/release").c_str());
}

}  // namespace

int readReleaseVersion(const char* releasePath) {
  fileStream file(fopen(releasePath, "re"));
  if (!file) return 0;
  int version = 0;
  char line[512];
  while (fgets(line, sizeof line, file.get())) {
    if (strncmp(line, "JAVA_VERSION=", 13) != 0) continue;
    const char* value = line + 13;
    if (*value == '"') value++;
    int first = atoi(value);
    if (first == 1 && value[1] == '.') first = atoi(value + 2);
    version = first > 0 ? first : 0;
    break;
  }
  return version;
}

int getProgramRuntimeVersion(const char* javaProgram) {
  return versionInHome(runtimeHomeOfProgram(javaProgram));
}

int getLibraryRuntimeVersion(const char* library) {
  if (!*library) return 0;
  return versionInHome(runtimeHomeOfLibrary(library));
}

const char* getBootClassPathOption(int version) {
  bool beforeJava9 = version >= 1 && version < 9;
  return beforeJava9 ? "-Xbootclasspath/p:" : "-Xbootclasspath/a:";
}
