// Writing a ZIP archive behind other bytes (a launcher image) with every
// offset counted from the start of the whole file, as readers that are
// given the file expect: local header offsets, the central directory's
// offset in the end record and the ZIP64 end record, and the locator's
// offset of the ZIP64 end record. ZIP64 records and fields are written
// where a count, size or offset needs them.
#ifndef LAUNCHER_ARCHIVE_ZIPWRITER_H
#define LAUNCHER_ARCHIVE_ZIPWRITER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/zipReader.h"

// Where the written bytes go, in order. write() throws an owned message
// string on failure.
class byteSink {
 public:
  virtual ~byteSink() = default;
  virtual void write(const char* bytes, size_t count) = 0;
};

class zipWriter {
 public:
  // The archive's first byte goes to `out` (borrowed) at file offset
  // `start`: the bytes before it have been written already.
  zipWriter(byteSink* out, uint64_t start);
  zipWriter(const zipWriter&) = delete;
  zipWriter& operator=(const zipWriter&) = delete;

  // Adds `entry` by copying its stored bytes (`length` bytes at `stored`:
  // local header, data, data descriptor) unchanged; its central directory
  // header is the input's with the new local offset.
  void copyEntry(const zipEntry& entry, const unsigned char* stored,
                 uint64_t length);

  // Adds an entry holding `content`, deflated when `model` is deflated,
  // stored otherwise. Name, time, attributes, comment and the UTF-8 flag
  // are `model`'s; it carries no extra fields and no data descriptor.
  void addEntry(const zipEntry& model, const std::string& content);

  // Writes the central directory and the end records, with `comment` as
  // the archive comment (at most 65,535 bytes), and passes everything still
  // buffered on. Returns how many entries the archive holds.
  uint64_t finish(const std::string& comment);

 private:
  void put(const std::string& bytes);
  void put(const char* bytes, size_t count);
  void flush();

  byteSink* out;
  uint64_t position;  // the file offset of the next byte
  uint64_t entries = 0;
  std::string directory;
  std::string buffer;
};

// The central directory header of `entry` with its local header at file
// offset `localOffset`. Each of size, compressed size and offset stays in
// the ZIP64 field if the input kept it there, and moves there when it no
// longer fits 32 bits; the ZIP64 field leads the other extra fields. Throws
// when the extra fields would grow beyond 65,535 bytes.
std::string createCentralHeader(const zipEntry& entry, uint64_t localOffset);

// `content` as raw deflate data at the best compression. The same zlib with
// the same settings always gives the same bytes, which keeps packing
// reproducible. Throws (an owned message) when zlib fails.
std::string deflateContent(const std::string& content);

#endif
