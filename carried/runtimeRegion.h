// The Java runtime that a packed program carries: a region of its own
// between the launcher image and the application's archive.
//
// The region starts where the launcher's ELF image ends (the end of its
// section header table, which the link editor writes last), so the
// launcher finds it with two small reads and no search. It is no ZIP
// archive: ZIP tools, Java and the application's class path see only the
// application's archive, which still ends the file and carries the
// directives in its comment. Layout, every number little-endian:
//
//   header (64 bytes)
//     0  magic "\x89RUNTIME"        8  format version (1)
//    12  Java feature release      16  region length
//    24  index offset              32  index length
//    36  index CRC-32              40  key: FNV-1a 64 of the index
//    48  entry count               52  chunk size
//    56  reserved (0)              60  CRC-32 of the header's bytes 0-59
//   chunk data: raw deflate streams
//   index: one record per entry, sorted by name (so a directory comes
//     before what it holds)
//     name length (2), name (relative, "/" between components), kind (1:
//     1 directory, 2 file), flags (1: bit 0 executable), size (8), chunk
//     count (4), then per chunk: offset from the region's start (8),
//     compressed length (4), CRC-32 of its content (4)
//
// A file's content is cut into chunks of the chunk size (the last one
// shorter), each deflated on its own, so that extraction inflates them on
// every processor at once and checks each as it goes. Every offset counts
// from the region's first byte, so a region is copied unchanged from one
// program to another.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_CARRIED_RUNTIMEREGION_H
#define LAUNCHER_CARRIED_RUNTIMEREGION_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace runtimeFormat {
const size_t kHeaderLength = 64;
const uint32_t kFormatVersion = 1;
extern const char kMagic[8];
}  // namespace runtimeFormat

// The most content that a region's files may hold together: many times
// what a whole JDK holds, far below what a crafted index could declare.
const uint64_t kLargestRuntimeContent = (uint64_t)4 << 30;

// What a region's header says.
struct runtimeRegion {
  uint64_t start = 0;  // the file offset of its first byte
  uint64_t length = 0;
  uint64_t indexOffset = 0;  // from the region's start
  uint32_t indexLength = 0;
  uint32_t indexCrc = 0;
  uint64_t key = 0;  // identifies the content: the hash of the index
  int version = 0;   // the runtime's Java feature release
  uint32_t entryCount = 0;
  uint32_t chunkSize = 0;

  // The key as 16 hexadecimal digits, for names.
  std::string keyText() const;
};

struct runtimeChunk {
  uint64_t offset = 0;  // of its deflate data, from the region's start
  uint32_t compressedLength = 0;
  uint32_t crc = 0;  // of its content
};

struct runtimeEntry {
  std::string name;
  bool directory = false;
  bool executable = false;
  uint64_t size = 0;  // a file's
  std::vector<runtimeChunk> chunks;
};

// The one reader of the region that a program file carries, for the
// launchers and launcher-pack alike: reads the first 64 bytes of the file
// at `path` and, when they are an ELF header, the 64 bytes where the image
// ends. Returns false when the file carries no region (no ELF image, or no
// region magic after it); true, filling `region`, when it carries a whole
// header. Throws "The Java runtime inside '%s' is damaged: <what>" when the
// header is damaged ("its header fails its CRC check"), "Unable to open
// '%s'" when the file cannot be opened or is no regular file, and "Unable
// to read '%s': <reason>" when reading fails.
bool readCarriedRuntime(const char* path, runtimeRegion* region);

// Checks the 64 header bytes at `header`, of a region that starts at file
// offset `start` with `available` bytes from there to the end of its file
// (a region file of its own: start 0). Returns false when they are no
// region header; true when they are, with `*damage` "" and `region` filled
// when the header is whole, or else saying what is wrong.
bool parseRuntimeHeader(const unsigned char* header, uint64_t start,
                        uint64_t available, runtimeRegion* region,
                        std::string* damage);

// Reads the index, `region.indexLength` bytes at `index`, checking its CRC
// and every record: names relative, without empty, "." or ".." components,
// in strictly increasing order, each below a directory listed before it;
// chunk counts that fit the sizes; chunk data inside the region before the
// index, each chunk after the one listed before it (no two share or
// overlap bytes); no chunk declaring more content than deflate can make of
// its bytes, and at most kLargestRuntimeContent in all. Takes time in
// proportion to the index's length. Returns the entries; on damage returns
// none and sets `*damage`.
std::vector<runtimeEntry> parseRuntimeIndex(const unsigned char* index,
                                            const runtimeRegion& region,
                                            std::string* damage);

// The index bytes of `entries` (sorted as above by the caller).
std::string createRuntimeIndex(const std::vector<runtimeEntry>& entries);

// The 64 header bytes for `region` (start is not written), its CRC
// computed here.
std::string createRuntimeHeader(const runtimeRegion& region);

// The key of an index: FNV-1a 64 of its bytes.
uint64_t runtimeIndexKey(const std::string& index);

// The content length of chunk `chunk` of `entry` for `chunkSize`.
uint32_t runtimeChunkLength(const runtimeEntry& entry, size_t chunk,
                            uint32_t chunkSize);

// Called for each chunk once it is inflated and checked: the entry's index
// in the list, the chunk's offset in the file's content, and the content.
// Runs on several threads at once. Throws (an owned message string) to
// stop the work.
typedef std::function<void(size_t entry, uint64_t offset,
                           const unsigned char* data, size_t length)>
    chunkConsumer;

// Inflates every chunk of `entries` from `region` (the region's bytes,
// `regionLength` of them) on up to `threads` threads, checks each against
// its length and CRC, and hands it to `consume`. Returns "" when the data
// is whole, else the first damage found: "'<name>' holds damaged deflate
// data", "'<name>' fails its CRC check" or "'<name>' lies outside the
// region". What `consume` throws, or the threads' own failures (out of
// memory), are thrown again here, on the calling thread.
std::string inflateRuntimeChunks(const unsigned char* region,
                                 uint64_t regionLength,
                                 const std::vector<runtimeEntry>& entries,
                                 uint32_t chunkSize, unsigned threads,
                                 const chunkConsumer& consume);

#endif
