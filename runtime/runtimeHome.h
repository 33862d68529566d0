// The home directory of a Java runtime: the directory that holds its bin/,
// lib/ and "release" file, worked out from one of its files.
#ifndef LAUNCHER_RUNTIME_RUNTIMEHOME_H
#define LAUNCHER_RUNTIME_RUNTIMEHOME_H

#include <string>

// The home of the runtime whose java program is `javaProgram`, links
// resolved: the directory above its bin/, or, for the jre/bin/java of an old
// JDK, the JDK's directory when that holds the release file and the jre/
// does not. "" when the program cannot be resolved.
std::string runtimeHomeOfProgram(const char* javaProgram);

// The home of the runtime whose VM library is `library`, links resolved:
// the nearest directory three to five levels above it (lib/server/libjvm.so,
// or jre/lib/<arch>/server/libjvm.so in an old JDK) that holds a release
// file. "" when there is none or the library cannot be resolved.
std::string runtimeHomeOfLibrary(const char* library);

#endif
