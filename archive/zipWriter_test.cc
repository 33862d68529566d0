/*
 * Tests createCentralHeader, which turns a zipEntry (built here by entryOf with a filled header,
 * resolved sizes and other extra fields) and a local-header offset into a central directory
 * header. Each case checks the bytes copied from the entry's header and the version needed. It
 * checks whether each 32-bit field holds its value or kZip64Marker, and the extra fields, where a
 * rebuilt ZIP64 field (id 1) holds the moved values in size, compressed, offset order ahead of the
 * entry's other fields. A second test checks the 65,535-byte limit on extra fields.
 */
#include "archive/zipWriter.h"

#include <gtest/gtest.h>

#include "archive/zipFormat.h"
#include "tests/support/testSupport.h"

using namespace zipFormat;

namespace {

// Above 0xFFFFFFFF, so an offset or size of this value cannot sit in a 32-bit field.
const uint64_t kBeyond32Bits = 0x123456789ull;

// An extra field: two-byte id, two-byte length, then the bytes; field(1, values({7})) is 4 + 8 =
// 12 bytes.
std::string field(int id, const std::string& value) {
  std::string out;
  put2(&out, id);
  put2(&out, (uint32_t)value.size());
  return out + value;
}

// Eight bytes per value, in list order, the way the ZIP64 field carries them.
std::string values(std::initializer_list<uint64_t> list) {
  std::string out;
  for (uint64_t v : list) put8(&out, v);
  return out;
}

// An entry as zipReader gives it: sizes resolved, `inZip64` saying which
// the input kept in its ZIP64 field, `extra` the other fields.
zipEntry entryOf(uint64_t size, uint64_t compressed,
                 std::initializer_list<bool> inZip64,
                 const std::string& extra) {
  zipEntry entry;
  entry.name = "a/b.class";
  entry.comment = "note";
  entry.size = size;
  entry.compressedSize = compressed;
  entry.extra = extra;
  int i = 0;
  // Index 0 is the size, 1 the compressed size, 2 the offset, judging by the cases below; unlisted
  // positions stay default.
  for (bool wide : inZip64) entry.inZip64[i++] = wide;
  put4(&entry.header, kCentralSignature);
  put2(&entry.header, 0x031e);  // made by: Unix, 3.0
  put2(&entry.header, 20);      // needed
  // Filler up to kCentralLength so the fields the writer must set, such as the disk number
  // expected as 0, do not already start out right.
  entry.header.append(kCentralLength - entry.header.size(), '\x55');
  set2(&entry.header, kCentralNameLength, (uint32_t)entry.name.size());
  set2(&entry.header, kCentralCommentLength, (uint32_t)entry.comment.size());
  return entry;
}

uint32_t at4(const std::string& s, size_t offset) {
  return get4(reinterpret_cast<const unsigned char*>(s.data()) + offset);
}
uint32_t at2(const std::string& s, size_t offset) {
  return get2(reinterpret_cast<const unsigned char*>(s.data()) + offset);
}

// A value goes to the ZIP64 field only when the input kept it there or it outgrows 32 bits; any
// ZIP64 use raises version needed from 20 to 45.
TEST(createCentralHeader, keepsOrMovesEachValueToTheZip64Field) {
  const std::string timestamp = field(0x5455, std::string(5, 't'));
  struct headerCase {
    const char* label;
    zipEntry entry;
    uint64_t offset;
    uint32_t size32, compressed32, offset32;
    std::string extra;  // what the header carries
    int versionNeeded;
  };
  const headerCase cases[] = {
      {"everything fits", entryOf(100, 60, {}, timestamp), 5000, 100, 60, 5000,
       timestamp, 20},
      {"the offset outgrows 32 bits", entryOf(100, 60, {}, timestamp),
       kBeyond32Bits, 100, 60, kZip64Marker,
       field(1, values({kBeyond32Bits})) + timestamp, 45},
      {"the input kept the sizes in ZIP64",
       entryOf(100, 60, {true, true, false}, timestamp), 5000, kZip64Marker,
       kZip64Marker, 5000, field(1, values({100, 60})) + timestamp, 45},
      {"sizes kept and the offset moves there too",
       entryOf(100, 60, {true, true, false}, ""), kBeyond32Bits, kZip64Marker,
       kZip64Marker, kZip64Marker, field(1, values({100, 60, kBeyond32Bits})),
       45},
      {"a stray ZIP64 field is replaced",
       entryOf(100, 60, {}, field(1, values({7})) + timestamp), kBeyond32Bits,
       100, 60, kZip64Marker, field(1, values({kBeyond32Bits})) + timestamp,
       45},
      {"a large size stays wide", entryOf(kBeyond32Bits, 60, {true}, ""), 0,
       kZip64Marker, 60, 0, field(1, values({kBeyond32Bits})), 45},
  };
  for (const headerCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string header = createCentralHeader(c.entry, c.offset);
    // Signature and "made by" are copied unchanged from the entry's header.
    EXPECT_EQ(c.entry.header.substr(0, kCentralVersionNeeded),
              header.substr(0, kCentralVersionNeeded));
    EXPECT_EQ(c.versionNeeded, (int)at2(header, kCentralVersionNeeded));
    EXPECT_EQ(c.size32, at4(header, kCentralSize));
    EXPECT_EQ(c.compressed32, at4(header, kCentralCompressed));
    EXPECT_EQ(c.offset32, at4(header, kCentralLocalOffset));
    EXPECT_EQ(0u, at2(header, kCentralDisk));
    EXPECT_EQ(c.extra.size(), at2(header, kCentralExtraLength));
    EXPECT_EQ(c.entry.name + c.extra + c.entry.comment,
              header.substr(kCentralLength));
  }
}

TEST(createCentralHeader, refusesExtraFieldsBeyondTheirLimit) {
  // A field of 4 + 65,523 = 65,527 bytes fits alone, but with a 12-byte ZIP64 field for the offset
  // it reaches 65,539, past 65,535.
  std::string padding = field(0xcafe, std::string(65535 - 4 - 8, 'p'));
  zipEntry fits = entryOf(1, 1, {}, padding);
  EXPECT_EQ(
      kCentralLength + fits.name.size() + padding.size() + fits.comment.size(),
      createCentralHeader(fits, 7).size());
  EXPECT_EQ(
      "entry 'a/b.class' would need more than 65,535 bytes of extra fields "
      "for its ZIP64 values",
      thrownMessage([&] { createCentralHeader(fits, kBeyond32Bits); }));
}

}  // namespace
