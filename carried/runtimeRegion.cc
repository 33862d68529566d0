/*
 * Reads and writes the binary layout of a runtime region: a 64-byte header, then deflated chunks,
 * then an index of records at the end. createRuntimeHeader and createRuntimeIndex write the fields
 * least significant byte first with put2, put4 and put8. parseRuntimeHeader and parseRuntimeIndex,
 * with readRecord and indexReader, read the same layouts back and refuse any value a sound region
 * cannot hold. A region is read in order: header, then the index at the header's indexOffset, then
 * inflateRuntimeChunks, which decompresses chunks on worker threads and hands each to a consumer.
 * readCarriedRuntime looks for the header at the offset elfImageLength gives for a file's first 64
 * bytes.
 */
#include "carried/runtimeRegion.h"

#include <errno.h>
#include <libdeflate.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>

#include "archive/elfImage.h"
#include "archive/zipFormat.h"
#include "util/fileHandles.h"
#include "util/parallelWork.h"
#include "util/pathServices.h"
#include "util/posixFile.h"
#include "util/strings.h"
#include "util/textHash.h"

using zipFormat::get2;
using zipFormat::get4;
using zipFormat::get8;

// Any other first 8 bytes mean there is no region at all, as opposed to a damaged one.
const char runtimeFormat::kMagic[8] = {'\x89', 'R', 'U', 'N',
                                       'T',    'I', 'M', 'E'};

namespace {

using namespace runtimeFormat;

// Bounds that a sound region keeps; larger values mean damage.
const uint32_t kSmallestChunk = 4096;
const uint32_t kLargestChunk = 64u << 20;
const uint32_t kLargestIndex = 64u << 20;
// These limits bound a whole name and each '/'-separated component of it.
const size_t kLargestName = 4096;
const size_t kLargestComponent = 255;
// Deflate turns one byte into at most 1032 (a 258-byte match in two bits).
const uint64_t kMostInflatedPerByte = 1032;

// The values of a record's kind byte and flags byte; any other kind, or any other flag bit, is
// damage.
const int kDirectory = 1, kFile = 2;
const int kExecutableFlag = 1;

// Least significant byte first: put4(0x12345678) appends the bytes 78 56 34 12.
void put2(std::string* out, uint32_t value) {
  out->push_back((char)(value & 0xff));
  out->push_back((char)(value >> 8 & 0xff));
}
void put4(std::string* out, uint32_t value) {
  put2(out, value & 0xffff);
  put2(out, value >> 16);
}
void put8(std::string* out, uint64_t value) {
  put4(out, (uint32_t)value);
  put4(out, (uint32_t)(value >> 32));
}

uint32_t crcOf(const void* data, size_t length) {
  return libdeflate_crc32(0, data, length);
}

// Why `name` cannot name an entry, "" when it can.
std::string badName(const std::string& name) {
  if (name.empty() || name.size() > kLargestName)
    return "has a bad name length";
  if (name.find('\0') != std::string::npos) return "has a NUL byte in a name";
  size_t start = 0;
  while (true) {
    size_t slash = name.find('/', start);
    // When no slash is left, slash - start is huge, so substr takes the rest of the name.
    std::string component = name.substr(start, slash - start);
    // Splitting on '/' gives an empty component for a leading, trailing or doubled slash, as in
    // "/etc" or "a//b". These are refused along with "." and "..", so no name leads outside the
    // directory it is extracted into.
    if (component.empty() || component == "." || component == ".." ||
        component.size() > kLargestComponent)
      return "names '" + name + "', which leaves its directory";
    if (slash == std::string::npos) return "";
    start = slash + 1;
  }
}

// Reads the index's records one by one, with bounds checks.
class indexReader {
 public:
  indexReader(const unsigned char* bytes, size_t length)
      : at(bytes), end(bytes + length) {}
  // The take functions do no bounds checks of their own; callers must call has for the whole field
  // first.
  bool has(size_t count) const { return (size_t)(end - at) >= count; }
  bool atEnd() const { return at == end; }
  uint32_t take1() { return *at++; }
  uint32_t take2() {
    uint32_t value = get2(at);
    at += 2;
    return value;
  }
  uint32_t take4() {
    uint32_t value = get4(at);
    at += 4;
    return value;
  }
  uint64_t take8() {
    uint64_t value = get8(at);
    at += 8;
    return value;
  }
  std::string takeText(size_t length) {
    std::string text(reinterpret_cast<const char*>(at), length);
    at += length;
    return text;
  }

 private:
  const unsigned char* at;
  const unsigned char* end;
};

// Thrown by a thread that finds a chunk damaged: what is wrong.
struct regionDamage {
  std::string what;
};

// Reads one record into `entry`; "" or what is wrong. `dataEnd` is where
// the chunk data of the records before ends: every chunk lies after it, so
// that no two chunks share or overlap bytes and each chunk's bytes are
// inflated once; it moves past this record's chunks.
std::string readRecord(indexReader& reader, const runtimeRegion& region,
                       uint64_t* dataEnd, runtimeEntry* entry) {
  if (!reader.has(2)) return "its index ends inside a record";
  size_t nameLength = reader.take2();
  // 14 bytes follow the name: kind 1, flags 1, size 8, chunk count 4. They are checked together,
  // so the reads up to the chunk list are in bounds.
  if (!reader.has(nameLength + 14)) return "its index ends inside a record";
  entry->name = reader.takeText(nameLength);
  std::string nameDamage = badName(entry->name);
  if (!nameDamage.empty()) return "its index " + nameDamage;
  int kind = (int)reader.take1();
  int flags = (int)reader.take1();
  entry->size = reader.take8();
  uint32_t chunks = reader.take4();
  if (kind != kDirectory && kind != kFile)
    return "its index has an entry of unknown kind";
  if (flags & ~kExecutableFlag) return "its index has unknown flags";
  entry->directory = kind == kDirectory;
  entry->executable = (flags & kExecutableFlag) != 0;
  // Counted without adding to the size, which may be as large as it gets.
  uint64_t expected = entry->directory
                          ? 0
                          : entry->size / region.chunkSize +
                                (entry->size % region.chunkSize != 0);
  if ((entry->directory && entry->size != 0) || chunks != expected)
    return "its index gives '" + entry->name + "' a wrong chunk count";
  // Each chunk takes 16 bytes: offset 8, compressed length 4, CRC 4.
  if (!reader.has((size_t)chunks * 16)) return "its index ends inside a record";
  entry->chunks.resize(chunks);
  for (size_t i = 0; i < entry->chunks.size(); i++) {
    runtimeChunk& chunk = entry->chunks[i];
    chunk.offset = reader.take8();
    chunk.compressedLength = reader.take4();
    chunk.crc = reader.take4();
    // This keeps each chunk between the header and the index; the subtraction cannot wrap, because
    // offset <= indexOffset is checked before it.
    if (chunk.compressedLength == 0 || chunk.offset < kHeaderLength ||
        chunk.offset > region.indexOffset ||
        chunk.compressedLength > region.indexOffset - chunk.offset)
      return "its index places data of '" + entry->name +
             "' outside the region";
    // Chunks must come strictly after all earlier ones, which also makes the whole data area
    // inflate at most once.
    if (chunk.offset < *dataEnd)
      return "its index places data of '" + entry->name +
             "' over data listed before it";
    *dataEnd = chunk.offset + chunk.compressedLength;
    // Example: a full 1 MiB chunk needs at least 1017 compressed bytes, since 1016 * 1032 =
    // 1048512 is short of 1048576. The product is in 64 bits, so it cannot wrap.
    if (runtimeChunkLength(*entry, i, region.chunkSize) >
        chunk.compressedLength * kMostInflatedPerByte)
      return "its index gives '" + entry->name +
             "' more content than its data can hold";
  }
  return "";
}

}  // namespace

std::string runtimeRegion::keyText() const { return hashDigits(key); }

// Returns false when the file carries no region, and throws when reading fails or the region's
// header is damaged.
bool readCarriedRuntime(const char* path, runtimeRegion* region) {
  int64_t fileSize;
  fileDescriptor fd = openRegularFile(path, &fileSize);
  unsigned char elf[64];
  ssize_t done = readAt(fd.get(), elf, sizeof elf, 0);
  if (done < 0) throwMessage("Unable to read '%s': %s", path, strerror(errno));
  uint64_t start = elfImageLength(elf, (size_t)done);
  uint64_t size = (uint64_t)fileSize;
  // A start of 0 means no region. size < start is tested first, so size - start cannot wrap.
  if (start == 0 || size < start || size - start < kHeaderLength) return false;
  unsigned char header[kHeaderLength];
  done = readAt(fd.get(), header, sizeof header, (off_t)start);
  if (done < 0) throwMessage("Unable to read '%s': %s", path, strerror(errno));
  std::string damage;
  if ((size_t)done < sizeof header ||
      !parseRuntimeHeader(header, start, size - start, region, &damage))
    return false;
  if (!damage.empty())
    throwMessage("The Java runtime inside '%s' is damaged: %s", path,
                 damage.c_str());
  return true;
}

bool parseRuntimeHeader(const unsigned char* header, uint64_t start,
                        uint64_t available, runtimeRegion* region,
                        std::string* damage) {
  damage->clear();
  // This is the only false return. Every other problem returns true with damage set, so callers
  // can tell a file without a region from a damaged one.
  if (available < kHeaderLength || memcmp(header, kMagic, 8) != 0) return false;
  // The CRC in bytes 60..63 covers bytes 0..59 and is checked before any field is trusted.
  if (get4(header + 60) != crcOf(header, 60)) {
    *damage = "its header fails its CRC check";
    return true;
  }
  uint32_t format = get4(header + 8);
  if (format != kFormatVersion) {
    *damage = "it is of format " + std::to_string(format) +
              ", which this launcher does not read";
    return true;
  }
  runtimeRegion found;
  found.start = start;
  // Layout: version at 12, length 16, indexOffset 24, indexLength 32, indexCrc 36, key 40,
  // entryCount 48, chunkSize 52.
  found.version = (int)get4(header + 12);
  found.length = get8(header + 16);
  found.indexOffset = get8(header + 24);
  found.indexLength = get4(header + 32);
  found.indexCrc = get4(header + 36);
  found.key = get8(header + 40);
  found.entryCount = get4(header + 48);
  found.chunkSize = get4(header + 52);
  // The index must end the region exactly, and the region must fit in the bytes available after
  // start.
  if (found.chunkSize < kSmallestChunk || found.chunkSize > kLargestChunk ||
      found.indexLength > kLargestIndex || found.indexOffset < kHeaderLength ||
      found.length != found.indexOffset + found.indexLength ||
      found.length > available) {
    *damage = "its header gives sizes that do not fit the file";
    return true;
  }
  *region = found;
  return true;
}

std::vector<runtimeEntry> parseRuntimeIndex(const unsigned char* index,
                                            const runtimeRegion& region,
                                            std::string* damage) {
  damage->clear();
  std::vector<runtimeEntry> entries;
  // The caller must make indexLength bytes readable at index, as the header checks do for a whole
  // region.
  if (crcOf(index, region.indexLength) != region.indexCrc) {
    *damage = "its index fails its CRC check";
    return {};
  }
  std::string indexText(reinterpret_cast<const char*>(index),
                        region.indexLength);
  if (runtimeIndexKey(indexText) != region.key) {
    *damage = "its index does not match its key";
    return {};
  }
  indexReader reader(index, region.indexLength);
  // The first chunk may begin right after the header.
  uint64_t dataEnd = kHeaderLength;
  uint64_t content = 0;
  // The directories listed so far: an entry's parent is looked up in
  // constant time, so that reading the index takes time in proportion to
  // its length.
  std::unordered_set<std::string> directories;
  while (!reader.atEnd()) {
    // This is checked before each record, so reading stops as soon as one record too many appears.
    if (entries.size() >= region.entryCount) {
      *damage = "its index holds more entries than its header says";
      return {};
    }
    runtimeEntry entry;
    *damage = readRecord(reader, region, &dataEnd, &entry);
    // Using >= rejects duplicate names as well as names out of order.
    if (damage->empty() && !entries.empty() &&
        entries.back().name >= entry.name)
      *damage = "its index is not in order";
    // Every entry lies in the top directory or in one listed before it:
    // extraction makes them in this order.
    size_t slash = entry.name.rfind('/');
    // Only directory entries are put in the set, so a file's name never serves as a parent.
    if (damage->empty() && slash != std::string::npos &&
        directories.count(entry.name.substr(0, slash)) == 0)
      *damage = "its index lists '" + entry.name + "' before its directory";
    // Each size is bounded by its chunks, so the sum cannot wrap.
    if (damage->empty() && entry.size > kLargestRuntimeContent - content)
      *damage = "its files hold more than " +
                std::to_string(kLargestRuntimeContent >> 30) +
                " GiB, more than any Java runtime";
    if (!damage->empty()) return {};
    content += entry.size;
    if (entry.directory) directories.insert(entry.name);
    entries.push_back(std::move(entry));
  }
  if (entries.size() != region.entryCount) {
    *damage = "its index holds fewer entries than its header says";
    return {};
  }
  return entries;
}

// Writes the record layout that readRecord reads, but checks nothing. Sorted names, correct chunk
// counts and ascending offsets from the caller are what let it pass parseRuntimeIndex.
std::string createRuntimeIndex(const std::vector<runtimeEntry>& entries) {
  std::string index;
  for (const runtimeEntry& entry : entries) {
    put2(&index, (uint32_t)entry.name.size());
    index += entry.name;
    index.push_back((char)(entry.directory ? kDirectory : kFile));
    index.push_back((char)(entry.executable ? kExecutableFlag : 0));
    put8(&index, entry.size);
    put4(&index, (uint32_t)entry.chunks.size());
    for (const runtimeChunk& chunk : entry.chunks) {
      put8(&index, chunk.offset);
      put4(&index, chunk.compressedLength);
      put4(&index, chunk.crc);
    }
  }
  return index;
}

std::string createRuntimeHeader(const runtimeRegion& region) {
  std::string header(kMagic, 8);
  put4(&header, kFormatVersion);
  put4(&header, (uint32_t)region.version);
  put8(&header, region.length);
  put8(&header, region.indexOffset);
  put4(&header, region.indexLength);
  put4(&header, region.indexCrc);
  put8(&header, region.key);
  put4(&header, region.entryCount);
  put4(&header, region.chunkSize);
  // Bytes 56..59 are written as zero and not checked on reading; the CRC then covers the 60 bytes
  // before it.
  put4(&header, 0);
  put4(&header, crcOf(header.data(), header.size()));
  return header;
}

// The key is a hash of the whole index, compared on reading in addition to the index CRC.
uint64_t runtimeIndexKey(const std::string& index) { return fnv1aHash(index); }

uint32_t runtimeChunkLength(const runtimeEntry& entry, size_t chunk,
                            uint32_t chunkSize) {
  // Example: size 2^21+5 with chunkSize 2^20, chunk 2, starts at 2^21 and has 5 bytes left, so its
  // length is 5; every earlier chunk is chunkSize. chunk must be below the entry's chunk count, or
  // left wraps.
  uint64_t start = (uint64_t)chunk * chunkSize;
  uint64_t left = entry.size - start;
  return left < chunkSize ? (uint32_t)left : chunkSize;
}

std::string inflateRuntimeChunks(const unsigned char* region,
                                 uint64_t regionLength,
                                 const std::vector<runtimeEntry>& entries,
                                 uint32_t chunkSize, unsigned threads,
                                 const chunkConsumer& consume) {
  // The work: every chunk, taken in turn by whichever thread is free.
  struct job {
    size_t entry;
    size_t chunk;
  };
  std::vector<job> jobs;
  for (size_t e = 0; e < entries.size(); e++)
    for (size_t c = 0; c < entries[e].chunks.size(); c++) {
      const runtimeChunk& chunk = entries[e].chunks[c];
      // Every chunk is checked against regionLength before any thread starts, whatever list of
      // entries is passed in.
      if (chunk.offset > regionLength ||
          chunk.compressedLength > regionLength - chunk.offset)
        return "'" + entries[e].name + "' lies outside the region";
      jobs.push_back({e, c});
    }
  try {
    doPiecesInParallel(jobs.size(), threads, [&]() -> pieceWork {
      // Each worker owns a chunkSize buffer and a decompressor. A failed allocation throws
      // std::bad_alloc, which this function does not catch.
      std::shared_ptr<unsigned char[]> buffer(new unsigned char[chunkSize]);
      std::shared_ptr<libdeflate_decompressor> inflater(
          libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
      if (!inflater) throw std::bad_alloc();
      return [&, buffer, inflater](size_t i) {
        const runtimeEntry& entry = entries[jobs[i].entry];
        const runtimeChunk& chunk = entry.chunks[jobs[i].chunk];
        uint32_t length = runtimeChunkLength(entry, jobs[i].chunk, chunkSize);
        size_t consumed = 0, inflated = 0;
        // The output space is exactly the expected length, so longer content fails. The inflated
        // size must equal that length, and consumed must equal compressedLength, so trailing bytes
        // in a chunk count as damage.
        if (libdeflate_deflate_decompress_ex(
                inflater.get(), region + chunk.offset, chunk.compressedLength,
                buffer.get(), length, &consumed,
                &inflated) != LIBDEFLATE_SUCCESS ||
            inflated != length || consumed != chunk.compressedLength)
          throw regionDamage{"'" + entry.name + "' holds damaged deflate data"};
        if (crcOf(buffer.get(), length) != chunk.crc)
          throw regionDamage{"'" + entry.name + "' fails its CRC check"};
        // The content offset is the chunk's index times chunkSize, matching how writeRuntimeRegion
        // split the file.
        consume(jobs[i].entry, (uint64_t)jobs[i].chunk * chunkSize,
                buffer.get(), length);
      };
    });
  } catch (const regionDamage& damage) {
    // Damage found by a worker arrives here as regionDamage and becomes the return value; "" means
    // every chunk passed.
    return damage.what;
  }
  return "";
}
