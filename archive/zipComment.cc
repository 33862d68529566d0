#include "archive/zipComment.h"

#include <cstdint>
#include <cstring>

#include "archive/zipFormat.h"
#include "util/pathServices.h"
#include "util/strings.h"

using namespace zipFormat;

namespace {

const int kRecordLength = kEndLength;
const int kCommentLengthOffset = 20;

// A record's comment is at most 65,535 bytes long, so only the file's last
// 65,557 bytes can hold an end record whose comment ends the file.
const int64_t kTailLength = kRecordLength + 65535;

// The last bytes of a file that can hold the end record.
struct fileTail {
  explicit fileTail(const char* path) {
    bytes.reset(createFileTail(path, kTailLength, &fileSize, &length));
  }
  const unsigned char* data() const {
    return reinterpret_cast<const unsigned char*>(bytes.get());
  }
  ownedString bytes;
  int64_t fileSize = 0;
  int64_t length = 0;
};

// The index in `tail` of the nearest end record whose comment ends exactly
// at the end of the file, or -1. Every position is tried, last first.
int64_t searchEndRecord(const fileTail& tail) {
  if (tail.length < tail.fileSize && tail.length < kTailLength) return -1;
  const unsigned char* bytes = tail.data();
  for (int64_t i = tail.length - kRecordLength; i >= 0; i--) {
    if (get4(bytes + i) != kEndSignature) continue;
    int64_t length = get2(bytes + i + kCommentLengthOffset);
    if (i + kRecordLength + length == tail.length) return i;
  }
  return -1;
}

}  // namespace

int64_t findEndRecord(const char* path) {
  fileTail tail(path);
  if (tail.fileSize < kRecordLength) return -1;
  int64_t record = searchEndRecord(tail);
  return record < 0 ? -1 : tail.fileSize - tail.length + record;
}

char* getZipComment(const char* path) {
  fileTail tail(path);
  if (tail.fileSize < kRecordLength)
    throw createStringCopy("Zip file size is unreasonably small");
  int64_t record = searchEndRecord(tail);
  if (record < 0) return nullptr;
  int64_t length = tail.length - record - kRecordLength;
  char* comment = new char[length + 1];
  memcpy(comment, tail.bytes.get() + record + kRecordLength, length);
  comment[length] = 0;
  return comment;
}
