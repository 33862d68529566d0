// The shared part of the search for installed Java runtimes: the platform
// files (installedRuntimesLinux.cc, installedRuntimesApple.cc) name the
// places, this turns them into java programs.
#ifndef LAUNCHER_RUNTIME_INSTALLEDRUNTIMES_H
#define LAUNCHER_RUNTIME_INSTALLEDRUNTIMES_H

#include <string>
#include <vector>

// Appends to `programs` the real path (links resolved) of the `javaProgram`
// (a path below each directory, such as "bin/java") of every directory
// that matches one of the glob `patterns` and holds it, once per file, in
// pattern order.
void addInstalledJavaPrograms(const std::vector<std::string>& patterns,
                              const char* javaProgram,
                              std::vector<std::string>* programs);

#endif
