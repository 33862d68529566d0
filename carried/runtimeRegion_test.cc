#include "carried/runtimeRegion.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <string>
#include <vector>

#include "archive/elfImage.h"

namespace {

runtimeEntry directory(const std::string& name) {
  runtimeEntry entry;
  entry.name = name;
  entry.directory = true;
  return entry;
}

runtimeEntry file(const std::string& name, uint64_t offset = 64,
                  uint64_t size = 10, uint32_t compressed = 12) {
  runtimeEntry entry;
  entry.name = name;
  entry.size = size;
  entry.chunks.push_back({offset, compressed, 0});
  return entry;
}

// Parses the index of `entries` as a region whose chunk data ends at 200;
// returns the damage found, "" for none.
std::string damageOf(const std::vector<runtimeEntry>& entries) {
  std::string index = createRuntimeIndex(entries);
  runtimeRegion region;
  region.indexOffset = 200;
  region.indexLength = (uint32_t)index.size();
  region.indexCrc = libdeflate_crc32(0, index.data(), index.size());
  region.key = runtimeIndexKey(index);
  region.length = region.indexOffset + index.size();
  region.entryCount = (uint32_t)entries.size();
  region.chunkSize = 4096;
  std::string damage;
  std::vector<runtimeEntry> read = parseRuntimeIndex(
      reinterpret_cast<const unsigned char*>(index.data()), region, &damage);
  EXPECT_EQ(damage.empty() ? entries.size() : 0u, read.size());
  return damage;
}

}  // namespace

// Extraction makes what the index names, in its order: every name must
// stay inside the runtime's directory, and lie in a directory listed
// before it.
TEST(runtimeRegion, theIndexIsCheckedBeforeUse) {
  runtimeEntry twoChunks = file("a/b");
  twoChunks.chunks.push_back({80, 12, 0});
  // A size of 2^64 - 1 with no chunk: counting chunks by adding to the
  // size wrapped to zero.
  runtimeEntry wrapping = file("b");
  wrapping.size = UINT64_MAX;
  wrapping.chunks.clear();
  struct {
    const char* name;
    std::vector<runtimeEntry> entries;
    std::string damage;
  } cases[] = {
      {"sound", {directory("a"), file("a/b", 64), file("c", 76)}, ""},
      {"a name that climbs out",
       {directory("a"), file("a/../../etc")},
       "its index names 'a/../../etc', which leaves its directory"},
      {"an absolute name",
       {file("/etc")},
       "its index names '/etc', which leaves its directory"},
      {"a dot",
       {directory("a"), file("a/./b")},
       "its index names 'a/./b', which leaves its directory"},
      {"out of order",
       {file("c", 64), file("b", 76)},
       "its index is not in order"},
      {"no directory before",
       {file("a/b")},
       "its index lists 'a/b' before its directory"},
      {"a file as directory",
       {file("a", 64), file("a/b", 76)},
       "its index lists 'a/b' before its directory"},
      {"data beyond the chunks",
       {file("b", 190)},
       "its index places data of 'b' outside the region"},
      {"data inside the header",
       {file("b", 10)},
       "its index places data of 'b' outside the region"},
      {"more chunks than the size needs",
       {directory("a"), twoChunks},
       "its index gives 'a/b' a wrong chunk count"},
      {"a size whose chunk count wraps",
       {wrapping},
       "its index gives 'b' a wrong chunk count"},
      {"two entries sharing a chunk",
       {file("b", 64), file("c", 64)},
       "its index places data of 'c' over data listed before it"},
      {"a chunk overlapping the one before",
       {file("b", 64), file("c", 70)},
       "its index places data of 'c' over data listed before it"},
      {"a chunk before the one listed before it",
       {file("b", 100), file("c", 64)},
       "its index places data of 'c' over data listed before it"},
      // One byte of deflate data makes at most 1032 bytes.
      {"as much content as the data can hold", {file("b", 64, 1032, 1)}, ""},
      {"more content than the data can hold",
       {file("b", 64, 1033, 1)},
       "its index gives 'b' more content than its data can hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.damage, damageOf(c.entries));
  }
}

// However the index declares its sizes, their total stays within what a
// runtime holds: 4 GiB of chunks that declare 1 GiB each pass up to the
// limit.
TEST(runtimeRegion, theDeclaredContentIsBounded) {
  for (int files : {4, 5}) {
    SCOPED_TRACE(files);
    std::vector<runtimeEntry> entries;
    for (int i = 0; i < files; i++) {
      runtimeEntry entry;
      entry.name = std::string(1, (char)('a' + i));
      entry.size = (uint64_t)1 << 30;
      // 256 chunks of 4 MiB, each of 8 KiB of data.
      for (uint64_t c = 0; c < 256; c++)
        entry.chunks.push_back({64 + ((uint64_t)i * 256 + c) * 8192, 8192, 0});
      entries.push_back(entry);
    }
    std::string index = createRuntimeIndex(entries);
    runtimeRegion region;
    region.indexOffset = 64 + (uint64_t)files * 256 * 8192;
    region.indexLength = (uint32_t)index.size();
    region.indexCrc = libdeflate_crc32(0, index.data(), index.size());
    region.key = runtimeIndexKey(index);
    region.length = region.indexOffset + index.size();
    region.entryCount = (uint32_t)entries.size();
    region.chunkSize = 4u << 20;
    std::string damage;
    parseRuntimeIndex(reinterpret_cast<const unsigned char*>(index.data()),
                      region, &damage);
    EXPECT_EQ(files == 4 ? ""
                         : "its files hold more than 4 GiB, more than "
                           "any Java runtime",
              damage);
  }
}

// The region starts where the ELF image's section header table ends.
TEST(runtimeRegion, startsWhereTheElfImageEnds) {
  unsigned char header[64] = {0x7f, 'E', 'L', 'F', 2, 1};
  header[0x28] = 0x00;
  header[0x29] = 0x10;  // e_shoff 4096
  header[0x3a] = 64;    // e_shentsize
  header[0x3c] = 30;    // e_shnum
  EXPECT_EQ(4096u + 30 * 64, elfImageLength(header, sizeof header));
  EXPECT_EQ(0u, elfImageLength(header, 32));
  header[5] = 2;  // big-endian: not this launcher's
  EXPECT_EQ(0u, elfImageLength(header, sizeof header));
  unsigned char script[64] = "#!/bin/sh\n";
  EXPECT_EQ(0u, elfImageLength(script, sizeof script));
}
