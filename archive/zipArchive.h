// Reading one named entry of the ZIP archive that ends a file (through
// zipReader, whose rules for finding the archive apply).
#ifndef LAUNCHER_ARCHIVE_ZIPARCHIVE_H
#define LAUNCHER_ARCHIVE_ZIPARCHIVE_H

#include <cstdint>
#include <optional>
#include <string>

// The uncompressed content of the first entry of the archive ending the
// file at `path` whose name equals `name` regardless of ASCII letter case,
// or nothing when the archive has no such entry. Stored and deflated
// entries are read; ZIP64 end records and sizes are understood; the
// central directory is read only as far as that entry. Throws a message
// naming the file when it holds no archive, the archive is damaged (bad
// end records or central directory up to the entry, bad deflate data, CRC
// mismatch) or the entry is encrypted or compressed by another method.
std::optional<std::string> readArchiveEntry(const char* path, const char* name);

#endif
