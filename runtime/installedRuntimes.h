// The shared part of the search for installed Java runtimes: the platform
// files (installedRuntimesLinux.cc, installedRuntimesApple.cc) name the
// places, this turns them into java programs.
#ifndef LAUNCHER_RUNTIME_INSTALLEDRUNTIMES_H
#define LAUNCHER_RUNTIME_INSTALLEDRUNTIMES_H

#include <string>
#include <vector>

// A place where runtimes are installed: each entry of `directory` whose name
// starts with `prefix` ("" for every entry; names starting with "." are left
// out), followed by `below` ("" or a path such as "/Contents/Home"), is
// the home of a runtime when it holds one.
struct runtimePlace {
  std::string directory;
  std::string prefix;
  std::string below;
};

// Appends to `programs` the real path (links resolved) of the `javaProgram`
// (a path below each home, such as "bin/java") of every home of the
// `places` that holds it, once per file: place by place, and within a
// place in byte order of the entry names. A directory that cannot be read
// adds nothing. The directories are listed as they are (readdir): no
// pattern of the C library's glob, which would also bring its user
// database lookups into a statically linked program.
void addInstalledJavaPrograms(const std::vector<runtimePlace>& places,
                              const char* javaProgram,
                              std::vector<std::string>* programs);

#endif
