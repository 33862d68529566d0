#include "archive/zipComment.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "archive/zipFormat.h"
#include "tests/support/testSupport.h"
#include "util/strings.h"

using namespace std::string_literals;

namespace {

const std::string kSignature = "PK\x05\x06"s;

// An end-of-central-directory record of an empty archive, announcing a
// comment of `declaredLength` bytes, followed by `comment`.
std::string endRecord(const std::string& comment, size_t declaredLength) {
  std::string record = kSignature + std::string(16, '\0');
  record += (char)(declaredLength & 0xff);
  record += (char)(declaredLength >> 8);
  return record + comment;
}

std::string endRecord(const std::string& comment) {
  return endRecord(comment, comment.size());
}

// Bytes that stand for an executable image: every byte value, but never the
// record's signature.
std::string image(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; i++)
    bytes[i] = (char)((i * 7 + i / 256) & 0xff);
  for (size_t at = bytes.find(kSignature); at != std::string::npos;
       at = bytes.find(kSignature, at))
    bytes[at] = 'x';
  return bytes;
}

// A comment of `length` bytes of text, without NUL bytes or signatures.
std::string commentText(size_t length) {
  std::string text(length, ' ');
  for (size_t i = 0; i < length; i++) text[i] = (char)('a' + i % 26);
  return text;
}

// The comment of the file holding `bytes`, "<null>" when there is none.
std::string commentOf(const scratchDirectory& scratch,
                      const std::string& bytes) {
  std::string path = scratch / "file";
  writeFile(path, bytes);
  ownedString comment(getZipComment(path.c_str()));
  return comment ? std::string(comment.get()) : "<null>";
}

TEST(zipFormat, readsLittleEndianValuesAsUnsigned) {
  using namespace zipFormat;
  const unsigned char bytes[] = {0x50, 0x4b, 0x05, 0x06, 0xff, 0xff, 0xff,
                                 0x7f, 0x01, 0x80, 0x00, 0x00, 0x00, 0x80,
                                 0xfe, 0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(0x4b50u, get2(bytes));
  EXPECT_EQ(0x06054b50u, get4(bytes));
  EXPECT_EQ(65535u, get2(bytes + 4));
  EXPECT_EQ(0x7fffffffu, get4(bytes + 4));
  EXPECT_EQ(0x8001u, get2(bytes + 8));
  EXPECT_EQ(0xfe80u, get2(bytes + 13));
  EXPECT_EQ(0x00008001u, get4(bytes + 8));
  EXPECT_EQ(0x80000000u, get4(bytes + 10));
  EXPECT_EQ(0xfe800000u, get4(bytes + 11));
  EXPECT_EQ(0xfffffffffe800000ull, get8(bytes + 11));
}

TEST(zipComment, findsTheCommentThatEndsTheFile) {
  const std::string directives =
      "vmparam -Xms512m\nvmparam -Xmx1024m\nmainclass com.example.Main\n";
  struct testCase {
    std::string description;
    std::string bytes;
    std::string expected;
  };
  const testCase cases[] = {
      {"image and archive", image(5000) + endRecord(directives), directives},
      {"empty comment", image(5000) + endRecord(""), ""},
      {"exactly the record", endRecord(""), ""},
      {"record without signature", std::string(22, '\0'), "<null>"},
      {"no archive at all", image(40000), "<null>"},
      {"bytes after the comment", image(100) + endRecord("mainclass a") + "\n",
       "<null>"},
      {"declared length too long", image(100) + endRecord("abc", 4), "<null>"},
      {"declared length too short", image(100) + endRecord("abc", 2), "<null>"},
      {"archive after an archive", endRecord("") + endRecord("tail"), "tail"},
      // The signature inside the comment is tried first: its length field
      // (" h") does not match what remains of the file.
      {"signature inside the comment",
       image(300) + endRecord("before " + kSignature + " and enough text here"),
       "before " + kSignature + " and enough text here"},
  };
  scratchDirectory scratch;
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(c.expected, commentOf(scratch, c.bytes));
  }
}

TEST(zipComment, nearestAcceptableRecordWins) {
  // A comment that holds a whole record of its own whose length matches the
  // rest of the file: that inner record lies nearer to the end and wins.
  scratchDirectory scratch;
  std::string inner = endRecord("inner");
  EXPECT_EQ("inner",
            commentOf(scratch, image(64) + endRecord("outer " + inner)));
}

TEST(zipComment, keepsTheCommentBytesExactly) {
  scratchDirectory scratch;
  std::string comment;
  for (int byte = 1; byte < 256; byte++) comment += (char)byte;
  std::string path = scratch / "file";
  writeFile(path, image(1000) + endRecord(comment));
  ownedString found(getZipComment(path.c_str()));
  ASSERT_TRUE(found);
  EXPECT_EQ(comment, std::string(found.get()));
  EXPECT_EQ(0, found[comment.size()]);
}

TEST(zipComment, searchesWindowsThatOverlapByARecord) {
  // With n bytes of comment the record starts 22 + n bytes before the end:
  // 65,514 is the longest that fits the first 65,536-byte window, longer
  // ones start before it, up to the longest possible comment.
  struct testCase {
    size_t commentLength;
    size_t imageLength;
  };
  const testCase cases[] = {
      {65514, 200000},  // the record opens the first window
      {65515, 200000},  // straddles the first window's start by one byte
      {65525, 200000},
      {65535, 200000},  // straddles by 21 bytes: the longest comment
      {65535, 0},       // second window starts at offset 0
      {65535, 1000},    // file shorter than two windows
      {65530, 65000},
  };
  scratchDirectory scratch;
  for (const testCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.commentLength) + " after " +
                 std::to_string(c.imageLength));
    std::string comment = commentText(c.commentLength);
    EXPECT_EQ(comment,
              commentOf(scratch, image(c.imageLength) + endRecord(comment)));
  }
}

TEST(zipComment, findsRecordsOnEitherSideOfEveryReadBoundary) {
  // The tail is read backwards 4,096 record positions at a time, each read
  // with the 21 bytes after its highest position. With n bytes of comment
  // the record lies 22 + n bytes before the end: n = 4,096k is the highest
  // position of read k (its signature's last bytes lie in read k - 1's
  // positions), n = 4,096k + 4,095 the lowest. A stray signature with a
  // wrong length sits on the lowest position of each read before the
  // record's, which must not stop the search.
  const size_t lengths[] = {0,    1,    4095,  4096,  4097,
                            8191, 8192, 61439, 61440, 65535};
  scratchDirectory scratch;
  std::string path = scratch / "file";
  for (size_t length : lengths) {
    for (size_t imageLength : {(size_t)0, (size_t)70000}) {
      SCOPED_TRACE(std::to_string(length) + " after " +
                   std::to_string(imageLength));
      std::string comment = commentText(length);
      // The lowest position of read k lies 22 + 4,096k + 4,095 bytes
      // before the end, in the comment when that is long enough.
      std::string stray = endRecord("", 1);
      for (size_t before = 22 + 4095; before <= length; before += 4096)
        comment.replace(length - before, stray.size(), stray);
      std::string bytes = image(imageLength) + endRecord(comment);
      writeFile(path, bytes);
      ownedString found(getZipComment(path.c_str()));
      ASSERT_TRUE(found);
      EXPECT_EQ(comment, std::string(found.get(), length));
      EXPECT_EQ((int64_t)(imageLength), findEndRecord(path.c_str()));
    }
  }
}

// `bytes` with an ELF header of class `elfClass` (1: 32-bit, 2: 64-bit,
// little-endian) written over its start, whose section header table of 64
// entries of 64 bytes ends at `tableEnd`.
std::string withElfHeader(std::string bytes, int elfClass, size_t tableEnd) {
  auto put = [&](size_t at, uint64_t value, int length) {
    for (int i = 0; i < length; i++) bytes[at + i] = (char)(value >> (8 * i));
  };
  bytes.replace(0, 7, "\177ELF\0\1\1", 7);
  bytes[4] = (char)elfClass;
  if (elfClass == 2) {
    put(0x28, tableEnd - 64 * 64, 8);
    put(0x3a, 64, 2);
    put(0x3c, 64, 2);
  } else {
    put(0x20, tableEnd - 64 * 64, 4);
    put(0x2e, 64, 2);
    put(0x30, 64, 2);
  }
  return bytes;
}

TEST(zipComment, anElfImageThatEndsWithItsSectionTableCarriesNothing) {
  // Records whose comment would end the file, one in the last 4 KiB and one
  // before them: an ELF image that ends with its section header table has
  // nothing appended, and only the first is found before that is checked.
  // With anything after the table, the record is found wherever it is.
  const std::string nearComment = commentText(100);
  const std::string farComment = commentText(6000);
  struct testCase {
    std::string description;
    std::string bytes;
    std::string expected;
  };
  std::string near = image(20000) + endRecord(nearComment);
  std::string far = image(20000) + endRecord(farComment);
  const testCase cases[] = {
      {"64-bit, record near the end", withElfHeader(near, 2, near.size()),
       nearComment},
      {"64-bit, record further back", withElfHeader(far, 2, far.size()),
       "<null>"},
      {"32-bit, record further back", withElfHeader(far, 1, far.size()),
       "<null>"},
      {"archive after the table", withElfHeader(far, 2, 20000), farComment},
      {"table ends before the end", withElfHeader(far, 2, far.size() - 1),
       farComment},
      {"not an ELF image", far, farComment},
  };
  scratchDirectory scratch;
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(c.expected, commentOf(scratch, c.bytes));
  }
}

TEST(zipComment, fileOfSeveralWindowsWithoutArchiveHasNoComment) {
  scratchDirectory scratch;
  // Records that are not at the end, one straddling every window boundary
  // that the backwards search meets, are all rejected.
  std::string bytes = image(300000);
  for (size_t end = bytes.size(); end > 70000; end -= 65536 - 22) {
    std::string stray = endRecord("", 10);
    bytes.replace(end - 65536 - 11, stray.size(), stray);
  }
  bytes.replace(0, 22, endRecord("", 0));
  EXPECT_EQ("<null>", commentOf(scratch, bytes));
}

TEST(zipComment, refusesFilesShorterThanARecord) {
  scratchDirectory scratch;
  for (size_t length : {0, 1, 21}) {
    SCOPED_TRACE(length);
    std::string path = scratch / "short";
    writeFile(path, endRecord("").substr(0, length));
    EXPECT_EQ("Zip file size is unreasonably small",
              thrownMessage([&] { delete[] getZipComment(path.c_str()); }));
  }
}

TEST(zipComment, missingFileCannotBeOpened) {
  scratchDirectory scratch;
  std::string path = scratch / "absent";
  EXPECT_EQ("Unable to open '" + path + "'",
            thrownMessage([&] { delete[] getZipComment(path.c_str()); }));
}

}  // namespace
