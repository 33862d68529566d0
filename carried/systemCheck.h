// Whether this system offers what a carried Java runtime records that it
// needs (systemNeeds.h): checked before anything of the runtime is
// extracted, so that a runtime that cannot start here costs no extraction
// and ends in one message instead of the program loader's.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_CARRIED_SYSTEMCHECK_H
#define LAUNCHER_CARRIED_SYSTEMCHECK_H

#include <string>

#include "carried/systemNeeds.h"
#include "runtime/javaRuntimeSearch.h"

// The architecture this launcher was built for, named as
// readElfDependencies names ELF machines ("x86-64", "aarch64", ...).
extern const char kOwnArchitecture[];

// The GNU C library of a system for programs of one architecture.
struct systemGlibc {
  std::string path;  // its libc.so.6; "" when there is none
  // The highest GLIBC_ symbol version it defines, what programs need of it
  // ("2.30" for release 2.31, which added no symbol).
  std::string defines;
  // Its release, as its banner gives it ("2.31"); `defines` without one.
  std::string release;
};

// The GNU C library of the system below `root` ("" for this system's own
// root) for programs of `architecture`: the libc.so.6 found where the
// program loader looks (/lib/<multiarch>, /usr/lib/<multiarch>, /lib64,
// /usr/lib64, /lib, /usr/lib; the first whose machine is `architecture`).
// Empty when there is none: no GNU C library, or none for that
// architecture.
systemGlibc findSystemGlibc(const std::string& root,
                            const std::string& architecture);

// What keeps a runtime needing `needs` from running on this system, for a
// launcher built for `architecture`: "" when nothing does.
struct systemShortfall {
  enum kind { none, architecture, glibc, interpreter, library } what = none;
  std::string detail;  // "needs glibc 2.34 or later; this system has 2.31"
  std::string soname;  // for `library`: what it lacks, "libz.so.1"
  bool olderLibrary = false;  // for `library`: it has one, without a version
};

// Checks, in this order, that the runtime is of `architecture`, that the
// system's C library (findSystemGlibc) defines the version it needs, that
// its program interpreter is a regular file (links followed, as the kernel
// follows them), and that the program loader finds each of its start
// libraries (findSystemLibrary in loaderSearchDirectories, with
// `libraryPath` the launch's LD_LIBRARY_PATH) defining the symbol
// versions it needs. A record without glibc, interpreter or start-library
// lines needs none.
systemShortfall findSystemShortfall(const systemNeeds& needs,
                                    const std::string& architecture,
                                    const std::string& libraryPath);

// The message for a launch that finds no installed runtime in `wanted`
// either: "This program's Java runtime needs glibc 2.34 or later; this
// system has 2.31. Install Java 17 or later, or ask for a build for older
// systems.", "This program's Java runtime needs libz.so.1, which this
// system lacks. Install Java 17 or later, or the package that provides
// libz.so.1."
std::string systemShortfallMessage(const systemShortfall& shortfall,
                                   const javaVersionRange& wanted);

#endif
