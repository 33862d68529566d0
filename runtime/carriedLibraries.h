// The record that a runtime linked by launcher-pack keeps of the shared
// libraries it carries from the packing machine (pack/systemLibraries.h):
// written into the runtime's tree, read by "launcher-pack --show" and by
// launcher-mac, which loads them before the Java VM.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_RUNTIME_CARRIEDLIBRARIES_H
#define LAUNCHER_RUNTIME_CARRIEDLIBRARIES_H

#include <cstdint>
#include <string>
#include <vector>

// The record's name at the top of the runtime's tree: one line per carried
// library, "<soname> <size in bytes> <Debian package or ->", in byte order
// of the sonames. The libraries themselves are lib/<soname>.
extern const char kCarriedLibrariesEntry[];

struct carriedLibrary {
  std::string soname;   // the copy's name in lib/
  std::string source;   // the file it was copied from (links resolved);
                        // not recorded
  uint64_t size = 0;    // its size in bytes
  std::string package;  // the Debian package that installed it; "" unknown
};

// The record's text for `libraries`, and `text` read back (lines that are
// not of the record's form are skipped).
std::string formatCarriedLibraries(
    const std::vector<carriedLibrary>& libraries);
std::vector<carriedLibrary> parseCarriedLibraries(const std::string& text);

#endif
