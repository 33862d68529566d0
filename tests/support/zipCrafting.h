// ZIP archives made byte by byte for tests: plain ones with chosen names
// and contents, and hostile ones whose entries share their data.
#ifndef LAUNCHER_TESTS_SUPPORT_ZIPCRAFTING_H
#define LAUNCHER_TESTS_SUPPORT_ZIPCRAFTING_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct craftedEntry {
  std::string name;
  std::string content;
  bool deflated = false;
  // A size to declare instead of the content's: the central directory keeps
  // it in a ZIP64 field and the local header says the size lies there.
  std::optional<uint64_t> declaredSize = std::nullopt;
};

// A ZIP archive of `entries` in their order, without a comment: local
// headers, data, central directory and end record as a jar tool writes
// them, CRCs of the real contents.
std::string craftZip(const std::vector<craftedEntry>& entries);

// A zip bomb of `count` deflated entries ("bomb/0", "bomb/1", ...) that
// overlap: the data of each begins with a stored deflate block quoting the
// next entry's local header and goes on into that entry's data, so that
// every entry ends in the one deflate block of `kernelSize` zero bytes that
// closes the archive's data. Each entry is sound on its own (sizes and CRC
// right); together they inflate to more than count × kernelSize bytes.
std::string craftOverlappingBomb(int count, uint64_t kernelSize);

// An archive of `count` central directory entries that all name one local
// header, of the entry `name` holding `content` deflated.
std::string craftSharedEntryArchive(const std::string& name,
                                    const std::string& content, int count);

// An archive of `count` deflated entries "zeros/0", "zeros/1", ... each
// holding `size` zero bytes (a multiple of 1 MiB), made without ever
// holding that content: about 1 KiB of deflate data per MiB. The first
// entry is `first`, when given (a manifest, say), stored.
std::string craftZerosArchive(
    int count, uint64_t size,
    const std::optional<craftedEntry>& first = std::nullopt);

#endif
