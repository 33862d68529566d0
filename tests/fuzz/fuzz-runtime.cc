// Reads arbitrary bytes as the Java runtime region that a packed program
// carries, as the launcher and "launcher-pack --show" read one. The input is
// the region itself; before it is read, its header is made to pass the
// checks that only a damaged file fails (magic, format, lengths, the
// index's CRC and key, the header's CRC), so that the fuzzer works on the
// index and the chunks: the index is the input's last bytes, as many as its
// header says (at most what follows the header). Whatever index is
// accepted must keep what the launcher relies on before it writes a byte:
// names inside the runtime's directory, chunks inside the region and apart
// from each other, sizes that the chunks can hold, a bounded total.
#include <libdeflate.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/zipFormat.h"
#include "carried/runtimeImage.h"
#include "carried/runtimeRegion.h"

namespace {

void put4(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; i++) at[i] = (uint8_t)(value >> (8 * i));
}

void put8(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; i++) at[i] = (uint8_t)(value >> (8 * i));
}

void check(bool holds) {
  if (!holds) abort();
}

// The invariants of an index that parseRuntimeIndex accepted.
void checkAccepted(const runtimeRegion& region,
                   const std::vector<runtimeEntry>& entries) {
  uint64_t total = 0, dataEnd = runtimeFormat::kHeaderLength;
  for (const runtimeEntry& entry : entries) {
    check(!entry.name.empty() && entry.name[0] != '/');
    check(("/" + entry.name + "/").find("/../") == std::string::npos);
    check(total + entry.size >= total);
    total += entry.size;
    for (size_t c = 0; c < entry.chunks.size(); c++) {
      const runtimeChunk& chunk = entry.chunks[c];
      check(chunk.offset >= dataEnd);
      check(chunk.compressedLength > 0);
      check(chunk.offset + chunk.compressedLength <= region.indexOffset);
      dataEnd = chunk.offset + chunk.compressedLength;
      check(runtimeChunkLength(entry, c, region.chunkSize) <=
            (uint64_t)chunk.compressedLength * 1032);
    }
  }
  check(total <= kLargestRuntimeContent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < runtimeFormat::kHeaderLength) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  uint8_t* header = bytes.data();
  const size_t body = size - runtimeFormat::kHeaderLength;
  uint32_t indexLength = zipFormat::get4(header + 32);
  if (indexLength > body) indexLength = (uint32_t)(indexLength % (body + 1));
  uint64_t indexOffset = size - indexLength;
  memcpy(header, runtimeFormat::kMagic, 8);
  put4(header + 8, runtimeFormat::kFormatVersion);
  put8(header + 16, size);
  put8(header + 24, indexOffset);
  put4(header + 32, indexLength);
  put4(header + 36, libdeflate_crc32(0, header + indexOffset, indexLength));
  put8(header + 40,
       runtimeIndexKey(std::string(
           reinterpret_cast<const char*>(header + indexOffset), indexLength)));
  put4(header + 60, libdeflate_crc32(0, header, 60));

  checkedRegion checked;
  std::string damage;
  check(parseRuntimeHeader(header, 0, size, &checked.header, &damage));
  if (!damage.empty()) return 0;  // a chunk size out of bounds
  checked.entries =
      parseRuntimeIndex(header + indexOffset, checked.header, &damage);
  if (!damage.empty()) {
    check(checked.entries.empty());
    return 0;
  }
  checkAccepted(checked.header, checked.entries);

  // Extraction hands each chunk to be written at its place in its file.
  damage = inflateRuntimeChunks(
      header, size, checked.entries, checked.header.chunkSize, 1,
      [&](size_t entry, uint64_t offset, const unsigned char*, size_t length) {
        check(entry < checked.entries.size());
        check(offset + length <= checked.entries[entry].size);
        return std::string();
      });
  if (!damage.empty()) return 0;
  // What "--show" says of a region that passed every check.
  try {
    describeRuntimeRegion(header, checked);
  } catch (char* message) {
    delete[] message;
  }
  return 0;
}
