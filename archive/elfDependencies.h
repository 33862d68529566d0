// What an ELF file needs of the system that loads it, read from its
// program headers and dynamic section as the dynamic loader reads them:
// its machine, its program interpreter, the shared libraries it names and
// the symbol versions it needs of each; and what a shared library offers:
// its own name and the symbol versions it defines. Reads 64-bit and 32-bit
// little- and big-endian files; nothing is loaded or run.
#ifndef LAUNCHER_ARCHIVE_ELFDEPENDENCIES_H
#define LAUNCHER_ARCHIVE_ELFDEPENDENCIES_H

#include <string>
#include <vector>

struct elfVersionNeed {
  std::string library;                // the soname the versions come from
  std::vector<std::string> versions;  // "GLIBC_2.34", in the file's order
};

struct elfDependencies {
  // The ELF machine as a name: "x86-64", "aarch64", "i386", "arm",
  // "riscv64", "ppc64le", "ppc64", "s390x", else "machine N".
  std::string machine;
  std::string interpreter;            // PT_INTERP; "" when there is none
  std::string soname;                 // DT_SONAME; "" when there is none
  std::vector<std::string> needed;    // DT_NEEDED, in the file's order
  std::vector<std::string> runPaths;  // DT_RUNPATH or else DT_RPATH, split
  std::vector<elfVersionNeed> versionNeeds;     // DT_VERNEED
  std::vector<std::string> versionDefinitions;  // DT_VERDEF, base included
  bool dynamic = false;                         // it has a dynamic section
};

// Reads the ELF file at `path` into `dependencies`. Returns false when the
// file is no ELF file (too short, other magic); true when it is one and was
// read. Throws "Unable to open '%s': <reason>" when it cannot be opened or
// mapped, and "'%s' is a damaged ELF file: <what>" when a header, table or
// string lies outside the file or is malformed.
bool readElfDependencies(const std::string& path,
                         elfDependencies* dependencies);

// The directories where the program loader of a GNU system looks for a
// library of the ELF machine `machine` (as readElfDependencies names it)
// when no run path names it: /lib/<multiarch> and /usr/lib/<multiarch>
// (Debian's layout; none for a machine it does not know), then /lib64,
// /usr/lib64, /lib and /usr/lib.
std::vector<std::string> standardLibraryDirectories(const std::string& machine);

// The highest version of the form PREFIX<dotted number> among `versions`
// ("GLIBC_" of {"GLIBC_2.2.5", "GLIBC_2.34", "GLIBC_PRIVATE"} is "2.34"),
// compared as numbers; "" when none has that form.
std::string highestVersion(const std::vector<std::string>& versions,
                           const std::string& prefix);

#endif
