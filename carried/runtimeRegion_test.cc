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

runtimeEntry file(const std::string& name, uint64_t offset = 64) {
  runtimeEntry entry;
  entry.name = name;
  entry.size = 10;
  entry.chunks.push_back({offset, 12, 0});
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
  struct {
    const char* name;
    std::vector<runtimeEntry> entries;
    std::string damage;
  } cases[] = {
      {"sound", {directory("a"), file("a/b"), file("c")}, ""},
      {"a name that climbs out",
       {directory("a"), file("a/../../etc")},
       "its index names 'a/../../etc', which leaves its directory"},
      {"an absolute name",
       {file("/etc")},
       "its index names '/etc', which leaves its directory"},
      {"a dot",
       {directory("a"), file("a/./b")},
       "its index names 'a/./b', which leaves its directory"},
      {"out of order", {file("c"), file("b")}, "its index is not in order"},
      {"no directory before",
       {file("a/b")},
       "its index lists 'a/b' before its directory"},
      {"a file as directory",
       {file("a"), file("a/b")},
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.damage, damageOf(c.entries));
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
