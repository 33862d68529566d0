/*
 * Tests for ZIP reading. buildArchive assembles archives byte by byte, with an optional leading
 * prefix, a comment, ZIP64 records and data descriptors. It records the file offsets of each
 * central header and of each entry's data, so cases can damage chosen fields. readArchiveEntry is
 * checked across layouts, missing entries and damage. findEndRecord and getZipComment must agree
 * on which end record counts. zipReader is checked for where offsets count from, central directory
 * bounds, descriptor spans, refusals in verify, and checkLayout's overlap detection on crafted
 * archives.
 */
#include "archive/zipArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>

#include "archive/zipComment.h"
#include "archive/zipFormat.h"
#include "archive/zipReader.h"
#include "archive/zipWriter.h"
#include "tests/support/testSupport.h"
#include "tests/support/zipCrafting.h"
#include "util/strings.h"

using zipFormat::put2;
using zipFormat::put4;
using zipFormat::put8;

namespace {

// The forms a data descriptor after an entry's data can take.
enum descriptorForm {
  noDescriptor,
  // Signature, CRC and two 4-byte sizes: 16 bytes.
  signedDescriptor,
  // CRC and two 4-byte sizes with no signature: 12 bytes.
  bareDescriptor,
  // Signature, CRC and two 8-byte sizes: 24 bytes.
  wideDescriptor
};

struct testEntry {
  std::string name;
  std::string content;
  // Deflated entries store deflateContent's output under method 8; the others are stored as they
  // are under method 0.
  bool deflated;
  // Any form but noDescriptor sets flag bit 3 in the local header and appends the descriptor after
  // the data.
  descriptorForm descriptor = noDescriptor;
};

struct testArchive {
  std::string bytes;
  // Counted from the file's start once buildArchive has shifted them.
  std::vector<size_t> central;  // offset of each central directory entry
  std::vector<size_t> data;     // offset of each entry's stored data
};

// A ZIP archive after `prefix`, its offsets counting from the archive's own
// start (from the file's with `absolute`); with `zip64` every size and
// offset goes through the ZIP64 fields.
testArchive buildArchive(const std::vector<testEntry>& entries,
                         const std::string& prefix = "",
                         const std::string& comment = "", bool zip64 = false,
                         bool absolute = false) {
  testArchive archive;
  std::string& out = archive.bytes;
  out = prefix;
  // Offsets written into the archive subtract base's length. With a prefix they count from the
  // archive's start, and with `absolute` from the file's.
  const std::string base = absolute ? "" : prefix;
  std::string directory;
  for (const testEntry& entry : entries) {
    std::string stored =
        entry.deflated ? deflateContent(entry.content) : entry.content;
    uint32_t crc =
        crc32(0, (const Bytef*)entry.content.data(), entry.content.size());
    size_t local = out.size() - base.size();
    bool described = entry.descriptor != noDescriptor;
    // Local header: signature, version 20, flags, method, zero time and date, then CRC and both
    // sizes. These are filled in even when a descriptor repeats them.
    put4(&out, 0x04034b50);
    put2(&out, 20);
    put2(&out, described ? 8 : 0);
    put2(&out, entry.deflated ? 8 : 0);
    put4(&out, 0);
    put4(&out, crc);
    put4(&out, stored.size());
    put4(&out, entry.content.size());
    put2(&out, entry.name.size());
    put2(&out, 0);
    out += entry.name;
    // A file offset whatever `absolute` says, since `out` already holds the prefix.
    archive.data.push_back(out.size());
    out += stored;
    if (entry.descriptor == signedDescriptor ||
        entry.descriptor == wideDescriptor)
      put4(&out, 0x08074b50);
    if (described) put4(&out, crc);
    if (entry.descriptor == wideDescriptor) {
      put8(&out, stored.size());
      put8(&out, entry.content.size());
    } else if (described) {
      put4(&out, stored.size());
      put4(&out, entry.content.size());
    }

    // ZIP64 extended information (header ID 1, 24 bytes) gives the uncompressed size, the
    // compressed size and the local offset, which stand in for the all-ones fields of the central
    // header.
    std::string extra;
    if (zip64) {
      put2(&extra, 1);
      put2(&extra, 24);
      put8(&extra, entry.content.size());
      put8(&extra, stored.size());
      put8(&extra, local);
    }
    // An offset within `directory` for now; the directory's place in the file is not yet known.
    archive.central.push_back(directory.size());
    put4(&directory, 0x02014b50);
    put2(&directory, 20);
    put2(&directory, 20);
    // Central flags are always 0, even for an entry whose local header announces a descriptor.
    put2(&directory, 0);
    put2(&directory, entry.deflated ? 8 : 0);
    put4(&directory, 0);
    put4(&directory, crc);
    put4(&directory, zip64 ? 0xffffffff : stored.size());
    put4(&directory, zip64 ? 0xffffffff : entry.content.size());
    put2(&directory, entry.name.size());
    put2(&directory, extra.size());
    put2(&directory, 0);
    put2(&directory, 0);
    put2(&directory, 0);
    put4(&directory, 0);
    put4(&directory, zip64 ? 0xffffffff : local);
    directory += entry.name + extra;
  }
  size_t directoryOffset = out.size() - base.size();
  // Now that the directory starts at out.size(), each central offset becomes a file offset.
  for (size_t& at : archive.central) at += out.size();
  out += directory;
  // ZIP64 end record, whose size field of 44 counts the bytes after its first 12. Its locator
  // follows, pointing at it, with one disk in all. The plain end record then holds only 0xffff
  // counts and 0xffffffff size and offset.
  if (zip64) {
    size_t record = out.size() - base.size();
    put4(&out, 0x06064b50);
    put8(&out, 44);
    put2(&out, 45);
    put2(&out, 45);
    put4(&out, 0);
    put4(&out, 0);
    put8(&out, entries.size());
    put8(&out, entries.size());
    put8(&out, directory.size());
    put8(&out, directoryOffset);
    put4(&out, 0x07064b50);
    put4(&out, 0);
    put8(&out, record);
    put4(&out, 1);
  }
  // End record: two zero disk numbers, the two entry counts, the directory's size and offset, and
  // the comment's length. The comment comes last, so the record starts 22 + comment bytes before
  // the end.
  put4(&out, 0x06054b50);
  put2(&out, 0);
  put2(&out, 0);
  put2(&out, zip64 ? 0xffff : entries.size());
  put2(&out, zip64 ? 0xffff : entries.size());
  put4(&out, zip64 ? 0xffffffff : directory.size());
  put4(&out, zip64 ? 0xffffffff : directoryOffset);
  put2(&out, comment.size());
  out += comment;
  return archive;
}

// CR LF lines and the empty line that ends the main section.
const char kManifest[] =
    "Manifest-Version: 1.0\r\nMain-Class: app.Main\r\nCreated-By: test\r\n\r\n";

struct layoutCase {
  const char* label;
  bool deflated;
  std::string prefix;
  std::string comment;
  bool zip64;
  std::string entryName;
};

TEST(readArchiveEntry, readsTheManifestInEveryLayout) {
  // A class file before the manifest puts the manifest at a non-zero local
  // offset, which the prefix then shifts within the file.
  std::string image =
      "\x7f"
      "ELF" +
      std::string(300, 'x');
  // The comment case hides an end-record signature inside the comment, which must not be taken for
  // the real record. The last case stores the name in other letter case but asks for the
  // upper-case one, since names match regardless of ASCII case.
  const layoutCase cases[] = {
      {"stored", false, "", "", false, "META-INF/MANIFEST.MF"},
      {"deflated", true, "", "", false, "META-INF/MANIFEST.MF"},
      {"behind a launcher image", true, image, "", false,
       "META-INF/MANIFEST.MF"},
      {"with a comment", false, "", "mainclass x\nPK\x05\x06", false,
       "META-INF/MANIFEST.MF"},
      {"ZIP64", true, image, "", true, "META-INF/MANIFEST.MF"},
      {"name in other case", false, "", "", false, "meta-inf/Manifest.mf"},
  };
  for (const layoutCase& c : cases) {
    SCOPED_TRACE(c.label);
    scratchDirectory dir;
    writeFile(dir / "app.jar",
              buildArchive({{"app/Other.class", std::string(500, 'c'), true},
                            {c.entryName, kManifest, c.deflated}},
                           c.prefix, c.comment, c.zip64)
                  .bytes);
    std::optional<std::string> manifest =
        readArchiveEntry((dir / "app.jar").c_str(), "META-INF/MANIFEST.MF");
    ASSERT_TRUE(manifest);
    // The content comes back byte for byte, whether stored or deflated.
    EXPECT_EQ(kManifest, *manifest);
  }
}

TEST(readArchiveEntry, answersNothingForAMissingEntry) {
  scratchDirectory dir;
  writeFile(dir / "app.jar",
            buildArchive({{"app/Main.class", "cafe", false}}).bytes);
  // An absent entry is no error: no value and no exception.
  EXPECT_FALSE(
      readArchiveEntry((dir / "app.jar").c_str(), "META-INF/MANIFEST.MF"));
}

TEST(readArchiveEntry, refusesDamagedAndUnreadableEntries) {
  struct damageCase {
    const char* label;
    bool deflated;
    std::function<void(testArchive*)> damage;
    const char* message;
  };
  // In a central header the flags lie at offset 8, where bit 0 marks encryption, and the method
  // lies at 10. Flipping one stored byte keeps the sizes but breaks the CRC.
  const damageCase cases[] = {
      {"stored content changed", false,
       [](testArchive* a) { a->bytes[a->data[0] + 3] ^= 1; },
       "entry 'META-INF/MANIFEST.MF' fails its CRC check"},
      {"deflate data garbled", true,
       [](testArchive* a) {
         // Overwriting the stream's first four bytes makes inflating fail before any CRC
         // comparison.
         a->bytes.replace(a->data[0], 4, "\xff\xff\xff\xff");
       },
       "entry 'META-INF/MANIFEST.MF' holds damaged deflate data"},
      {"other compression method", false,
       [](testArchive* a) { a->bytes[a->central[0] + 10] = 12; },
       "uses compression method 12, which cannot be read"},
      {"encrypted", false,
       [](testArchive* a) { a->bytes[a->central[0] + 8] = 1; },
       "entry 'META-INF/MANIFEST.MF' is encrypted"},
      {"central directory moved off", false,
       [](testArchive* a) { a->bytes[a->bytes.size() - 22 + 19] = 0x40; },
       "the central directory lies outside the file"},
      {"local header lost", false,
       [](testArchive* a) {
         // The local header is 30 fixed bytes plus the name, just before the data. Replacing its
         // first signature byte leaves the central directory intact but the local header
         // unrecognisable.
         a->bytes[a->data[0] - 30 - strlen("META-INF/MANIFEST.MF")] = 'X';
       },
       "bad local header"},
  };
  for (const damageCase& c : cases) {
    SCOPED_TRACE(c.label);
    scratchDirectory dir;
    testArchive archive =
        buildArchive({{"META-INF/MANIFEST.MF", kManifest, c.deflated}});
    c.damage(&archive);
    writeFile(dir / "app.jar", archive.bytes);
    std::string message = thrownMessage([&] {
      readArchiveEntry((dir / "app.jar").c_str(), "META-INF/MANIFEST.MF");
    });
    EXPECT_NE(std::string::npos, message.find(c.message)) << message;
    // Every message must also name the file that was read.
    EXPECT_NE(std::string::npos, message.find(dir / "app.jar")) << message;
  }
}

TEST(readArchiveEntry, refusesAFileWithoutArchive) {
  scratchDirectory dir;
  writeFile(dir / "notes.txt", "these are no archive, just some notes\n");
  EXPECT_EQ("'" + dir / "notes.txt" +
                "' is not a readable ZIP archive: no end record ends the file",
            thrownMessage(
                [&] { readArchiveEntry((dir / "notes.txt").c_str(), "a"); }));
}

TEST(findEndRecord, findsTheRecordThatTheLauncherReads) {
  std::string archive = buildArchive({{"a", "b", false}}).bytes;
  // With no comment, the 22-byte end record is the file's last bytes.
  size_t record = archive.size() - 22;
  struct endCase {
    const char* label;
    std::string bytes;
    int64_t expected;
  };
  // A comment that holds a record signature whose length field does not
  // reach the end must not be taken for the record.
  std::string fake = archive;
  // The real record's comment length is set to the 26 bytes appended next, so it still ends the
  // file, while those bytes begin with a record signature of their own.
  fake[record + 20] = 26;
  fake += "PK\x05\x06" + std::string(16, '\0') + "\x07" + std::string(5, 'z');
  const endCase cases[] = {
      {"plain archive", archive, (int64_t)record},
      {"signature inside the comment", fake, (int64_t)record},
      {"bytes after the comment", archive + "!", -1},
      {"no archive at all", std::string(100, 'x'), -1},
  };
  for (const endCase& c : cases) {
    SCOPED_TRACE(c.label);
    scratchDirectory dir;
    writeFile(dir / "f", c.bytes);
    EXPECT_EQ(c.expected, findEndRecord((dir / "f").c_str()));
    ownedString comment(getZipComment((dir / "f").c_str()));
    // getZipComment yields a value exactly when findEndRecord finds a record; one byte past the
    // comment leaves neither.
    EXPECT_EQ(c.expected >= 0, comment != nullptr);
  }
}

TEST(zipReader, findsTheArchiveWhicheverWayItsOffsetsCount) {
  // The literal is split so that 'E', a hex digit, is not swallowed by the \x7f escape.
  std::string image =
      "\x7f"
      "ELF" +
      std::string(1000, 'i');
  for (bool zip64 : {false, true}) {
    for (bool absolute : {false, true}) {
      SCOPED_TRACE(std::string(zip64 ? "ZIP64, " : "") +
                   (absolute ? "from the file" : "from the archive"));
      scratchDirectory dir;
      testArchive built = buildArchive(
          {{"a.txt", "first", false}, {"b.txt", std::string(300, 'b'), true}},
          image, "", zip64, absolute);
      writeFile(dir / "f", built.bytes);
      zipReader reader(dir / "f");
      ASSERT_EQ(2u, reader.entries().size());
      const zipEntry& second = reader.entries()[1];
      EXPECT_EQ("b.txt", second.name);
      // In all four layouts the reader reports local offsets counted from the file's start: the
      // data offset less the 30-byte local header and the 5-byte name.
      EXPECT_EQ(built.data[1] - 30 - 5, second.localOffset);
      EXPECT_EQ(std::string(300, 'b'), reader.read(second, 1000));
    }
  }
}

TEST(zipReader, refusesACentralDirectoryItsEntriesDoNotFill) {
  struct directoryCase {
    const char* label;
    std::function<void(testArchive*)> damage;
    const char* message;
  };
  // Each central header here is 46 bytes and a one-letter name.
  const directoryCase cases[] = {
      // The first entry's comment takes 10 bytes of the second's header; the
      // 37 left are too few for a header, and 'b' would be lost unseen.
      {"a comment runs into the next header",
       [](testArchive* a) { a->bytes[a->central[0] + 32] = 10; },
       "the central directory ends in 37 bytes that are no entry"},
      {"stray bytes after the last entry",
       [](testArchive* a) {
         // The end record is the last 22 bytes, and the stray central signature goes right before
         // it.
         size_t end = a->bytes.size() - 22;
         a->bytes.insert(end, "PK\x01\x02");
         a->bytes[end + 4 + 12] += 4;  // the directory's length
       },
       "the central directory ends in 4 bytes that are no entry"},
  };
  for (const directoryCase& c : cases) {
    SCOPED_TRACE(c.label);
    scratchDirectory dir;
    testArchive built =
        buildArchive({{"a", "first", false}, {"b", "second", false}});
    c.damage(&built);
    writeFile(dir / "f", built.bytes);
    // Directory damage is reported in full, prefixed by "is not a readable ZIP archive".
    EXPECT_EQ("'" + dir / "f" + "' is not a readable ZIP archive: " + c.message,
              thrownMessage([&] { zipReader reader(dir / "f"); }));
  }
}

TEST(zipReader, readsEveryEntryWhenTheEndRecordCountsTooFew) {
  // As Java does: the count wraps past 65,535 entries in some writers.
  scratchDirectory dir;
  testArchive built =
      buildArchive({{"a", "first", false}, {"b", "second", false}});
  size_t end = built.bytes.size() - 22;
  // End-record bytes 8 and 10 hold the entry counts for this disk and in all. Their low bytes drop
  // from 2 to 1, yet the reader must still list both entries.
  built.bytes[end + 8] = built.bytes[end + 10] = 1;
  writeFile(dir / "f", built.bytes);
  zipReader reader(dir / "f");
  ASSERT_EQ(2u, reader.entries().size());
  EXPECT_EQ("second", reader.read(reader.entries()[1], 100));
}

TEST(zipReader, spansEachFormOfDataDescriptor) {
  struct descriptorCase {
    const char* label;
    descriptorForm form;
    size_t length;
  };
  // Each length is a 4-byte CRC and two sizes of 4 or 8 bytes, plus 4 when the signature is
  // present.
  const descriptorCase cases[] = {
      {"none", noDescriptor, 0},
      {"with signature", signedDescriptor, 16},
      {"without signature", bareDescriptor, 12},
      {"with 8-byte sizes", wideDescriptor, 24},
  };
  for (const descriptorCase& c : cases) {
    SCOPED_TRACE(c.label);
    scratchDirectory dir;
    std::string content(200, 'z');
    testArchive built = buildArchive(
        {{"a/b.txt", content, true, c.form}, {"c", "next", false}});
    writeFile(dir / "f", built.bytes);
    zipReader reader(dir / "f");
    const zipEntry& entry = reader.entries()[0];
    zipSpan span = reader.locate(entry);
    // With no prefix, the first entry's span starts at 0 and runs through its local header, its
    // data and its descriptor.
    EXPECT_EQ(0u, span.offset);
    EXPECT_EQ(built.data[0], span.dataOffset);
    EXPECT_EQ(built.data[0] + entry.compressedSize + c.length, span.length);
    EXPECT_NO_THROW(reader.verify(entry));
  }
}

TEST(zipReader, refusesEntriesThatCannotBeCopiedAsTheyAre) {
  struct refusalCase {
    const char* label;
    descriptorForm form;
    std::function<void(testArchive*)> damage;
    const char* message;
  };
  // In the first local header the method lies at 8, the CRC at 14 and the name at 30. In the
  // central header the flags lie at 8-9, the compressed size at 20 and the name at 46. Setting
  // that size's low byte to 0xf0 claims more data than lies before the directory.
  const refusalCase cases[] = {
      {"descriptor CRC differs", signedDescriptor,
       // Its CRC: the descriptor's 16 bytes end at the next local header.
       [](testArchive* a) { a->bytes[a->data[1] - 30 - 1 - 12] ^= 1; },
       "entry 'a' lacks its data descriptor"},
      {"local CRC differs", noDescriptor,
       [](testArchive* a) { a->bytes[14] ^= 1; },
       "the local header of entry 'a' disagrees with the central directory"},
      {"local method differs", noDescriptor,
       [](testArchive* a) { a->bytes[8] = 0; },
       "bad local header of entry 'a'"},
      {"flagged UTF-8, name is not", noDescriptor,
       [](testArchive* a) {
         // Byte 9 is the flags' high byte, so 0x08 sets bit 11, the UTF-8 flag. Both copies of the
         // name become 0xff so that they still agree with each other.
         a->bytes[a->central[0] + 9] |= 0x08;
         a->bytes[a->central[0] + 46] = a->bytes[30] = '\xff';
       },
       "is flagged UTF-8 but its name or comment is not"},
      {"data into the central directory", noDescriptor,
       [](testArchive* a) { a->bytes[a->central[0] + 20] = (char)0xf0; },
       "the data of entry 'a' runs into the central directory"},
  };
  for (const refusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    scratchDirectory dir;
    testArchive built = buildArchive(
        {{"a", std::string(100, 'a'), true, c.form}, {"b", "bee", false}});
    c.damage(&built);
    writeFile(dir / "f", built.bytes);
    zipReader reader(dir / "f");
    std::string message =
        thrownMessage([&] { reader.verify(reader.entries()[0]); });
    EXPECT_NE(std::string::npos, message.find(c.message)) << message;
  }
}

TEST(zipReader, checkLayoutAcceptsEntriesSideBySide) {
  scratchDirectory dir;
  // All four descriptor forms and an empty stored entry lie side by side behind a prefix; adjacent
  // spans must not count as overlap.
  testArchive built =
      buildArchive({{"a", std::string(300, 'a'), true, signedDescriptor},
                    {"b", "bee", false, bareDescriptor},
                    {"c", std::string(70, 'c'), true, wideDescriptor},
                    {"d", "", false}},
                   "\x7f"
                   "ELF" +
                       std::string(100, 'i'));
  writeFile(dir / "f", built.bytes);
  zipReader reader(dir / "f");
  EXPECT_NO_THROW(reader.checkLayout());
}

TEST(zipReader, checkLayoutRefusesEntriesThatShareStoredBytes) {
  scratchDirectory dir;
  // Each entry of the bomb reads back whole on its own: only where they
  // lie gives them away.
  writeFile(dir / "bomb", craftOverlappingBomb(5, 100000));
  zipReader bomb(dir / "bomb");
  ASSERT_EQ(5u, bomb.entries().size());
  // Each entry reads back to its declared size under a 1 MiB limit.
  for (const zipEntry& entry : bomb.entries())
    EXPECT_EQ(entry.size, bomb.read(entry, 1 << 20).size()) << entry.name;
  EXPECT_EQ("'" + dir / "bomb" +
                "' is not a readable ZIP archive: entries 'bomb/0' and "
                "'bomb/1' overlap (a possible zip bomb)",
            thrownMessage([&] { bomb.checkLayout(); }));

  // Entries of one name sharing their bytes are refused the same way, with the name appearing
  // twice in the message.
  writeFile(dir / "shared",
            craftSharedEntryArchive("META-INF/services/a.B", "x.Y\n", 3));
  zipReader shared(dir / "shared");
  EXPECT_EQ("'" + dir / "shared" +
                "' is not a readable ZIP archive: entries "
                "'META-INF/services/a.B' and 'META-INF/services/a.B' overlap "
                "(a possible zip bomb)",
            thrownMessage([&] { shared.checkLayout(); }));

  // Where an entry cannot be located, that is the reason given.
  testArchive encrypted = buildArchive({{"a", "x", false}, {"b", "y", false}});
  // Setting flag bit 0 marks the second entry encrypted. The message then names only the file and
  // the entry, without the "not a readable ZIP archive" wording.
  encrypted.bytes[encrypted.central[1] + 8] = 1;
  writeFile(dir / "encrypted", encrypted.bytes);
  zipReader damaged(dir / "encrypted");
  EXPECT_EQ("'" + dir / "encrypted" + "': entry 'b' is encrypted",
            thrownMessage([&] { damaged.checkLayout(); }));
}

TEST(zipReader, readRefusesWhatAnEntryOnlyClaims) {
  scratchDirectory dir;
  writeFile(dir / "f",
            craftZip({{"claims", "ten bytes.", true, (uint64_t)60 << 20},
                      {"huge", "x", true, (uint64_t)1 << 50}}));
  zipReader reader(dir / "f");
  // Layout alone finds nothing wrong; only reading shows that the declared sizes are false.
  EXPECT_NO_THROW(reader.checkLayout());
  // The content falls short of the 60 MiB declared: refused once inflating
  // ends, with nothing reserved for the declared size.
  EXPECT_EQ("'" + dir / "f" +
                "' is not a readable ZIP archive: entry 'claims' holds "
                "damaged deflate data",
            thrownMessage([&] { reader.read(reader.entries()[0], 64 << 20); }));
  // The declared size, 1 << 50, is far above the 64 MiB limit passed, so read refuses before
  // inflating.
  EXPECT_EQ("'" + dir / "f" +
                "' is not a readable ZIP archive: entry 'huge' is "
                "implausibly large",
            thrownMessage([&] { reader.read(reader.entries()[1], 64 << 20); }));
  // verify takes no limit and inflates, so it meets the damaged stream instead.
  EXPECT_EQ("'" + dir / "f" +
                "' is not a readable ZIP archive: entry 'huge' holds "
                "damaged deflate data",
            thrownMessage([&] { reader.verify(reader.entries()[1]); }));
}

}  // namespace
