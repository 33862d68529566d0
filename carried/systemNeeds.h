// What a carried Java runtime needs of the system it runs on: measured by
// launcher-pack from the ELF files it packs (the runtime's programs and
// shared objects, and the libraries it carries with them), kept in the
// runtime's region as a small text entry, and read by the launchers
// before they extract anything, to tell whether the runtime can run here.
//
// The entry, kSystemNeedsEntry at the top of the runtime's tree, holds one
// "key value" line each:
//
//   architecture x86-64
//   interpreter /lib64/ld-linux-x86-64.so.2
//   glibc 2.34
//   system-library libX11.so.6
//   system-library libGL.so.1
//   glibc-of 2.34 lib/server/libjvm.so
//   glibc-of 2.17 bin/java
//   start-library libz.so.1 ZLIB_1.2.0
//
// architecture: the ELF machine of the runtime's files ("x86-64",
// "aarch64", "i386", "arm", "riscv64", "ppc64le", "s390x", or "machine N");
// interpreter: the program interpreter its programs name (absent when
// none does); glibc: the highest GLIBC_ symbol version any of them needs
// (absent when they need no GNU C library); one system-library line for
// each shared library they need that neither the runtime nor the C library
// provides, in byte order; one glibc-of line for each of its ELF files that
// needs the GNU C library: the version that file needs, then its name in
// the runtime (what launcher-pack names when the floor is higher than
// asked); one start-library line for each system library that the
// runtime needs to start any program at all (its java program, the Java
// VM and the libraries the VM loads as it starts, with what they load in
// turn), followed by the symbol versions they need of it: what a launch
// checks, where a library that only some programs load (a display's, a
// sound system's) is left to the program. Lines of other keys are skipped,
// so that later launchers can record more. Programs packed before the
// entry existed carry none.
#ifndef LAUNCHER_CARRIED_SYSTEMNEEDS_H
#define LAUNCHER_CARRIED_SYSTEMNEEDS_H

#include <string>
#include <vector>

#include "carried/runtimeRegion.h"

// The entry's name in the region (and so in the extracted runtime).
extern const char kSystemNeedsEntry[];

// One file's own need of the GNU C library.
struct glibcOfFile {
  std::string glibc;  // "2.34"
  std::string file;   // "lib/server/libjvm.so", or a path outside a runtime
};

// A library of the system that the runtime cannot start without.
struct startLibrary {
  std::string soname;                 // "libz.so.1"
  std::vector<std::string> versions;  // "ZLIB_1.2.0", in byte order
};

struct systemNeeds {
  std::string architecture;
  std::string interpreter;  // "" when none is named
  std::string glibc;        // "2.34"; "" when no GNU C library is needed
  std::vector<std::string> systemLibraries;  // sonames, in byte order
  std::vector<glibcOfFile> glibcOf;          // in the order they were measured
  std::vector<startLibrary> startLibraries;  // by soname, in byte order
};

// The entry's text for `needs`.
std::string formatSystemNeeds(const systemNeeds& needs);

// Reads the entry's `text` into `needs`. Returns "" when it is well formed,
// else what is wrong ("line N: <what>"); an architecture line is required.
std::string parseSystemNeeds(const std::string& text, systemNeeds* needs);

// Reads the entry from the region `region` of the program file at `path`
// (as readCarriedRuntime found it) without extracting anything. Returns
// false when the region carries no such entry (a program packed before it
// was recorded); true, filling `needs`, when it does. Throws "The Java
// runtime inside '%s' is damaged: <what>" when the index, the entry or its
// text is damaged, and "Unable to open '%s': <reason>" or "Unable to read
// '%s': <reason>" when the file cannot be read.
bool readCarriedSystemNeeds(const char* path, const runtimeRegion& region,
                            systemNeeds* needs);

#endif
