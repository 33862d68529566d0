// Finds the major version of a Java runtime from its "release" file, without
// starting anything. Runtimes of version 9 and later refuse
// "-Xbootclasspath/p:" and take "-Xbootclasspath/a:" instead; every version
// takes "-Xbootclasspath/a:".
#ifndef LAUNCHER_RUNTIME_JAVARUNTIMEVERSION_H
#define LAUNCHER_RUNTIME_JAVARUNTIMEVERSION_H

#include <string>

// The value of the first line `name`=... of the text of a release file,
// without the quotes around it ("17.0.2" for JAVA_VERSION="17.0.2"); ""
// when there is no such line.
std::string releaseValue(const std::string& release, const std::string& name);

// Returns the major version in the JAVA_VERSION line of the release file
// at `releasePath` ("1.8.0_392" is 8, "17.0.2" is 17, "25" is 25), or 0 when
// the file cannot be read or holds no such line.
int readReleaseVersion(const char* releasePath);

// Returns the version of the runtime whose `java` program is at
// `javaProgram`, links followed: the release file beside its "bin"
// directory, or one level higher for a runtime nested in a JDK. 0 if unknown.
int getProgramRuntimeVersion(const char* javaProgram);

// Returns the version of the runtime whose VM library is at `library`
// (see runtimeHomeOfLibrary). 0 if unknown, also for "".
int getLibraryRuntimeVersion(const char* library);

// Returns the static boot class path option prefix for a runtime version:
// "-Xbootclasspath/p:" for a runtime known to be Java 8 or older,
// "-Xbootclasspath/a:" from 9 on and for an unknown (0) version, which that
// option starts whatever it turns out to be.
const char* getBootClassPathOption(int version);

#endif
