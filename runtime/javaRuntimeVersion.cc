/*
 * Reads the major version in a runtime's release file, found from a java program or VM library
 * through its runtime home, and picks the boot class path option for that version.
 */
#include "runtime/javaRuntimeVersion.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/runtimeHome.h"
#include "util/pathText.h"
#include "util/posixFile.h"
#include "util/strings.h"

namespace {

int versionInHome(const std::string& home) {
  if (home.empty()) return 0;
  return readReleaseVersion((home + "/release").c_str());
}

}  // namespace

std::string releaseValue(const std::string& release, const std::string& name) {
  for (const std::string& line : textLines(release))
    if (startsWith(line, name + "="))
      return trimmed(line.substr(name.size() + 1), "\"");
  return "";
}

int readReleaseVersion(const char* releasePath) {
  std::string value = releaseValue(readSmallFile(releasePath), "JAVA_VERSION");
  int first = atoi(value.c_str());
  // "1.8.0_392": atoi gives 1 and the next character is '.', so the number after "1." is read
  // instead, 8. A value of "1" alone reads index 1 as the string's terminating null.
  if (first == 1 && value[1] == '.') first = atoi(value.c_str() + 2);
  // Text such as "unknown" or "" makes atoi return 0, which means unknown.
  return first > 0 ? first : 0;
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
