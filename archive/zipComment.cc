#include "archive/zipComment.h"

#include <errno.h>
#include <string.h>

#include <cstdint>

#include "archive/elfImage.h"
#include "archive/zipFormat.h"
#include "util/fileHandles.h"
#include "util/pathServices.h"
#include "util/posixFile.h"
#include "util/strings.h"

using namespace zipFormat;

namespace {

const int kRecordLength = kEndLength;
const int kCommentLengthOffset = 20;
const unsigned char kSignatureFirstByte = kEndSignature & 0xff;

// A record's comment is at most 65,535 bytes long, so only the file's last
// 65,557 bytes can hold an end record whose comment ends the file.
const int64_t kTailLength = kRecordLength + 65535;

// Record positions tried per read. A launcher without an archive has no
// record and its whole tail is searched: read into one small buffer, a
// chunk at a time, that costs a few more reads but no fresh memory (a page
// fault per 4 KiB), which costs more.
const int64_t kChunk = 4096;

// The last byte equal to `byte` among the `length` bytes at `data`, or null.
const unsigned char* lastByte(const unsigned char* data, size_t length,
                              unsigned char byte) {
#ifdef __APPLE__
  // The Mac's C library has no memrchr.
  while (length > 0)
    if (data[--length] == byte) return data + length;
  return nullptr;
#else
  return static_cast<const unsigned char*>(memrchr(data, byte, length));
#endif
}

// The search of one file's tail, backwards, chunk by chunk. The buffer keeps
// the last chunk read, so that a comment inside it is not read again.
class tailSearch {
 public:
  explicit tailSearch(const char* path)
      : path(path), fd(openRegularFile(path, &size)) {}

  int64_t fileSize() const { return size; }

  // The file offset of the nearest end record whose comment ends exactly at
  // the end of the file, or -1 (also when the file shrank meanwhile). Every
  // position is tried, last first.
  int64_t find() {
    int64_t lowest = size > kTailLength ? size - kTailLength : 0;
    // Each round tries the positions from `low` to `high`; it reads their
    // bytes and the rest of a record at the highest.
    for (int64_t high = size - kRecordLength; high >= lowest; high -= kChunk) {
      int64_t low = high - kChunk + 1 > lowest ? high - kChunk + 1 : lowest;
      // After the first round, before reading the rest: a launcher image
      // alone (with a configuration file beside it) has nothing appended.
      if (high == size - kRecordLength - kChunk && endsWithElfImage())
        return -1;
      if (!read(low, high + kRecordLength - low)) return -1;
      for (size_t left = (size_t)(high - low) + 1;;) {
        const unsigned char* at = lastByte(buffer, left, kSignatureFirstByte);
        if (!at) break;
        left = (size_t)(at - buffer);
        if (get4(at) != kEndSignature) continue;
        int64_t position = low + (int64_t)left;
        if (position + kRecordLength + get2(at + kCommentLengthOffset) == size)
          return position;
      }
    }
    return -1;
  }

  // A new string holding the bytes from `offset` to the end of the file, or
  // null when the file shrank meanwhile.
  char* createRest(int64_t offset) {
    int64_t length = size - offset;
    ownedString rest(new char[length + 1]);
    if (start + held == size && offset >= start) {
      memcpy(rest.get(), buffer + (offset - start), (size_t)length);
    } else {
      ssize_t done = readAt(fd.get(), rest.get(), (size_t)length, offset);
      if (done < 0) fail();
      if (done < length) return nullptr;
    }
    rest[length] = 0;
    return rest.release();
  }

 private:
  // Reads `count` bytes at `offset` into the buffer; false when the file
  // has fewer now.
  bool read(int64_t offset, int64_t count) {
    ssize_t done = readAt(fd.get(), buffer, (size_t)count, offset);
    if (done < 0) fail();
    start = offset;
    held = done;
    return done == count;
  }

  // True when the file is an ELF image that ends exactly where its section
  // header table ends: nothing was appended to it, so it carries no
  // archive, whatever its last bytes happen to hold.
  bool endsWithElfImage() {
    unsigned char header[kElfHeaderLength];
    ssize_t done = readAt(fd.get(), header, sizeof header, 0);
    if (done < 0) fail();
    uint64_t length = elfImageLength(header, (size_t)done);
    return length > 0 && length == (uint64_t)size;
  }

  [[noreturn]] void fail() {
    throwMessage("Unable to read '%s': %s", path, strerror(errno));
  }

  const char* path;
  int64_t size = 0;
  fileDescriptor fd;
  unsigned char buffer[kChunk + kRecordLength - 1];
  int64_t start = 0;  // the file offset of buffer[0]
  int64_t held = 0;   // the bytes read into the buffer
};

}  // namespace

int64_t findEndRecord(const char* path) {
  tailSearch search(path);
  if (search.fileSize() < kRecordLength) return -1;
  return search.find();
}

char* getZipComment(const char* path) {
  tailSearch search(path);
  if (search.fileSize() < kRecordLength)
    throw createStringCopy("Zip file size is unreasonably small");
  int64_t record = search.find();
  if (record < 0) return nullptr;
  return search.createRest(record + kRecordLength);
}
