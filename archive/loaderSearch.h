// Where the program loader of a GNU system finds a shared library that a
// program needs and that no run path of the program names: what a launcher
// asks before it starts a program that the loader would otherwise stop
// with one of its own lines.
#ifndef LAUNCHER_ARCHIVE_LOADERSEARCH_H
#define LAUNCHER_ARCHIVE_LOADERSEARCH_H

#include <string>
#include <vector>

#include "archive/elfDependencies.h"

// The directories the loader searches, in its order: those of
// `libraryPath` (the value of LD_LIBRARY_PATH: separated by ':' or ';',
// empty ones skipped), those that /etc/ld.so.conf names and the files it
// includes (glob patterns, relative to the including file's directory;
// "#" starts a comment), then standardLibraryDirectories(machine). The
// configuration is read below `root` ("" for this system's own root); the
// directories are named as the system names them, without `root`. A
// configuration file that is missing or unreadable names none, as it does
// for the loader's cache.
std::vector<std::string> loaderSearchDirectories(
    const std::string& root, const std::string& machine,
    const std::string& libraryPath);

// The library file `soname` as the loader would load it for a program of
// `machine`: the first file of that name in `directories` (below `root`)
// that is an ELF file of `machine`; files of another machine, damaged or
// unreadable ones are passed over, as the loader passes them over. Returns
// its path (with `root`) and fills `library` with what it defines; ""
// when there is none.
std::string findSystemLibrary(const std::string& root,
                              const std::vector<std::string>& directories,
                              const std::string& soname,
                              const std::string& machine,
                              elfDependencies* library);

#endif
