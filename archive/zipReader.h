// Reading the ZIP archive that ends a file: its central directory, where
// each entry's stored bytes lie, and an entry's content.
//
// The archive's end record is the one the launcher finds (findEndRecord).
// The archive may follow other bytes (a launcher image, for instance), and
// its offsets may count from its own first byte or from the file's first
// byte: where the archive's offset 0 lies is worked out from where its
// central directory actually ends, so both read alike. Failures are thrown
// as owned message strings that name the file.
#ifndef LAUNCHER_ARCHIVE_ZIPREADER_H
#define LAUNCHER_ARCHIVE_ZIPREADER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/mappedFile.h"

// One entry of the central directory, its ZIP64 values resolved.
struct zipEntry {
  std::string header;  // the fixed 46 bytes of its central directory header
  std::string name;    // as stored, bytes unchanged
  std::string extra;   // its central extra fields, without a ZIP64 field
  std::string comment;
  int flags = 0;
  int method = 0;
  uint32_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t localOffset = 0;  // of its local header, from the file's start
  // Which of size, compressed size and local offset the input kept in a
  // ZIP64 field, in that order.
  bool inZip64[3] = {false, false, false};
};

// Where one entry's stored bytes lie in the file: its local header, name,
// extra field, data and data descriptor, one after the other.
struct zipSpan {
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t dataOffset = 0;  // where its (compressed) data begins
};

class zipReader {
 public:
  // Maps the file at `path` and reads its central directory. Throws when
  // the file cannot be read or ends in no archive, or when the end records
  // or the central directory are damaged, bytes after its last entry
  // included. The entry count of the end record is not checked: Java reads
  // archives whose count is too small (one of more than 65,535 entries, for
  // instance), and the archive written from these entries counts anew.
  explicit zipReader(const std::string& path);

  // Reads the central directory only as far as the first entry whose name
  // equals `onlyName` regardless of ASCII letter case (a name holding a zero
  // byte never does), which entries() then holds alone; none when there is
  // no such entry. What lies after it is not read, so a large archive costs
  // little when the entry comes early, as a jar's manifest does. Throws as
  // the other constructor for what it reads.
  zipReader(const std::string& path, const std::string& onlyName);

  const std::string& path() const { return filePath; }
  const mappedFile& file() const { return mapping; }
  const std::vector<zipEntry>& entries() const { return entryList; }

  // Where `entry`'s stored bytes lie, after checking that they can be
  // copied into another archive as they are and read back there by Java:
  // not encrypted, stored or deflated, well-formed extra fields, UTF-8
  // name and comment where its flag says UTF-8, a local header that agrees
  // with the central one, data and data descriptor inside the area before
  // the central directory. Throws naming the entry otherwise.
  zipSpan locate(const zipEntry& entry) const;

  // Locates every entry as locate does, and checks that no two entries'
  // stored bytes (local header to data descriptor) share a byte, as unzip
  // does: overlapping entries are how a small archive makes many entries
  // inflate one block of deflate data (a zip bomb). Throws naming the entry
  // that locate refuses, or two entries that overlap.
  void checkLayout() const;

  // The uncompressed content of `entry`, checked against its size and CRC.
  // Throws as locate does, for damaged deflate data, a CRC mismatch, or
  // content larger than `limit` bytes. Memory grows with the content that
  // inflating really yields, not with the size the entry declares.
  std::string read(const zipEntry& entry, uint64_t limit) const;

  // Decompresses `entry` without keeping its content and checks its size
  // and CRC; throws as read does.
  void verify(const zipEntry& entry) const;

 private:
  [[noreturn]] void throwDamaged(const std::string& what) const;
  // The checks of locate, in its order: that the entry can be copied as it
  // is stored; where its local header and data lie; the length of the data
  // descriptor after the data (0 when the local header holds the sizes).
  void checkCopyable(const zipEntry& entry) const;
  zipSpan locateData(const zipEntry& entry) const;
  uint64_t checkTrailer(const zipEntry& entry, const zipSpan& span) const;
  void readEndRecords(int64_t endRecord, uint64_t* directoryStart,
                      uint64_t* directoryLength);
  // Finds the end records and reads the central directory (with
  // `onlyName`, only as far as the first entry of that name).
  void readArchive(const std::string* onlyName);
  // Reads the entries; with `onlyName`, only the first of that name.
  void readDirectory(uint64_t start, uint64_t length,
                     const std::string* onlyName);
  // Runs `entry`'s data through inflate (or takes it as stored), handing
  // each piece of content to `consume`, and checks size and CRC.
  void decode(const zipEntry& entry,
              const std::function<void(const char*, size_t)>& consume) const;

  std::string filePath;
  mappedFile mapping;
  uint64_t prefix = 0;          // the file offset of the archive's own offset 0
  uint64_t directoryStart = 0;  // the file offset where entries' data ends
  std::vector<zipEntry> entryList;
};

#endif
