/*
 * Turns a linked runtime directory into one region file, and checks or reads such regions.
 * writeRuntimeRegion lists the tree with listImage and adds the optional needs record. It then
 * sorts by name and has deflateChunks compress every chunk in parallel. Finally it writes the
 * header, the chunks back to back, and the index built from those results. The sort must happen
 * before deflateChunks, because both walk the entries in the same order to pair each deflated
 * chunk with its position. checkRuntimeRegion validates a region by parsing header and index and
 * inflating every chunk; readRegionFile inflates one entry of a region already checked.
 */
#include "carried/runtimeImage.h"

#include <errno.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "carried/systemNeeds.h"
#include "util/canonicalPath.h"
#include "util/directoryEntries.h"
#include "util/fileHandles.h"
#include "util/parallelWork.h"
#include "util/pathText.h"
#include "util/posixFile.h"
#include "util/strings.h"

namespace {

// One entry of the image as found on disk.
struct imageEntry {
  // Components are separated by '/', with no leading slash; a top-level entry is just its own
  // name.
  std::string name;    // relative to the image
  // For a symbolic link this is the canonical path of its target; it stays empty for the needs
  // record, which has content instead.
  std::string source;  // the file whose content it gets (links resolved)
  // When set, it points at the caller's needsRecord string, and deflateChunks copies chunks from
  // it instead of opening source.
  const std::string* content = nullptr;  // else its content, held here
  bool directory = false;
  // For a link this comes from the target's mode, because stat overwrites status with the
  // target's.
  bool executable = false;
  uint64_t size = 0;
};

// Lists the image below `relative` ("" for its top) into `entries`.
void listImage(const std::string& root, const std::string& realRoot,
               const std::string& relative, std::vector<imageEntry>* entries) {
  std::string path = relative.empty() ? root : root + "/" + relative;
  std::vector<directoryEntry> listing;
  if (!readDirectory(path, &listing))
    throwMessage("Unable to read '%s': %s", path.c_str(), strerror(errno));
  for (const directoryEntry& listed : listing) {
    const std::string& name = listed.name;
    imageEntry entry;
    entry.name = relative.empty() ? name : relative + "/" + name;
    // lstat is used so that a link is seen as a link rather than silently followed.
    std::string full = root + "/" + entry.name;
    struct stat status;
    if (lstat(full.c_str(), &status) != 0)
      throwMessage("Unable to read '%s': %s", full.c_str(), strerror(errno));
    entry.source = full;
    if (S_ISLNK(status.st_mode)) {
      // A legal notice that points to java.base's copy: stored as a file.
      std::string target = canonicalPathOf(full);
      // Appending "/" to the root keeps a sibling such as "/opt/image2" from passing as inside
      // "/opt/image". A link to a directory fails here too, since after stat the status describes
      // the target and it is not a regular file.
      if (target.empty() || !startsWith(target, realRoot + "/") ||
          stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        throwMessage(
            "the runtime image holds '%s', a link that does not lead "
            "to a file inside it",
            entry.name.c_str());
      entry.source = target;
    }
    // A directory is pushed before its contents and recursed into at once; the final order still
    // comes from the sort in writeRuntimeRegion.
    if (S_ISDIR(status.st_mode)) {
      entry.directory = true;
      entries->push_back(entry);
      listImage(root, realRoot, entry.name, entries);
      continue;
    }
    // FIFOs, sockets and device files are refused, since extraction makes only directories and
    // regular files.
    if (!S_ISREG(status.st_mode))
      throwMessage("the runtime image holds '%s', which is no regular file",
                   entry.name.c_str());
    entry.executable = (status.st_mode & S_IXUSR) != 0;
    // The size is fixed at listing time; deflateChunks reads exactly this many bytes, so a file
    // that shrinks later fails on a short read.
    entry.size = (uint64_t)status.st_size;
    entries->push_back(entry);
  }
}

// One chunk deflated: its deflate data and the CRC of its content.
struct deflatedChunk {
  std::string data;
  uint32_t crc = 0;
};

// Deflates every chunk of `entries` on every processor; the result holds
// each chunk in entry and chunk order.
std::vector<deflatedChunk> deflateChunks(
    const std::vector<imageEntry>& entries) {
  struct job {
    size_t entry;
    uint64_t offset;
    uint32_t length;
  };
  std::vector<job> jobs;
  for (size_t e = 0; e < entries.size(); e++) {
    if (entries[e].directory) continue;
    // Example: a file of 2*2^20+5 bytes with 1 MiB chunks gives jobs at offsets 0, 2^20 and 2^21,
    // of lengths 2^20, 2^20 and 5. An empty file or a directory gives no job.
    for (uint64_t offset = 0; offset < entries[e].size;
         offset += kRuntimeChunkSize) {
      uint64_t left = entries[e].size - offset;
      jobs.push_back(
          {e, offset,
           (uint32_t)(left < kRuntimeChunkSize ? left : kRuntimeChunkSize)});
    }
  }
  // Results are indexed by job, so they land in entry and chunk order whichever thread does the
  // work.
  std::vector<deflatedChunk> deflated(jobs.size());
  // The outer lambda makes one worker's state: its own compressor and buffers, copied by
  // shared_ptr into the returned closure so they live as long as it does.
  doPiecesInParallel(jobs.size(), workThreads(), [&]() -> pieceWork {
    std::shared_ptr<libdeflate_compressor> deflater(
        libdeflate_alloc_compressor(kRuntimeDeflateLevel),
        libdeflate_free_compressor);
    if (!deflater) throwMessage("no memory to deflate the runtime");
    // The output is sized by the compress bound for a full chunk, so any chunk's deflate data fits
    // and compression does not fail for lack of room.
    size_t bound =
        libdeflate_deflate_compress_bound(nullptr, kRuntimeChunkSize);
    std::shared_ptr<unsigned char[]> input(
        new unsigned char[kRuntimeChunkSize]);
    std::shared_ptr<unsigned char[]> output(new unsigned char[bound]);
    return [&, deflater, bound, input, output](size_t i) {
      const imageEntry& entry = entries[jobs[i].entry];
      ssize_t got = jobs[i].length;
      if (entry.content) {
        memcpy(input.get(), entry.content->data() + jobs[i].offset,
               jobs[i].length);
      } else {
        // Each chunk opens the file itself and reads at its own offset, so workers share no file
        // position.
        fileDescriptor fd(openFile(entry.source.c_str(), O_RDONLY));
        got = fd.valid() ? readAt(fd.get(), input.get(), jobs[i].length,
                                  (off_t)jobs[i].offset)
                         : -1;
      }
      // A short read without an error means the file became shorter than the size listed for it.
      if (got != (ssize_t)jobs[i].length)
        throwMessage(
            "Unable to read '%s': %s", entry.source.c_str(),
            got < 0 ? strerror(errno) : "it changed while it was read");
      size_t length = libdeflate_deflate_compress(
          deflater.get(), input.get(), jobs[i].length, output.get(), bound);
      deflated[i].data.assign(reinterpret_cast<char*>(output.get()), length);
      // The CRC is of the uncompressed bytes; inflateRuntimeChunks checks it after inflating.
      deflated[i].crc = libdeflate_crc32(0, input.get(), jobs[i].length);
    };
  });
  return deflated;
}

}  // namespace

void writeRuntimeRegion(const std::string& image, int version,
                        const std::string& path,
                        const std::string& needsRecord) {
  std::string realRoot = canonicalPathOf(image);
  if (realRoot.empty())
    throwMessage("Unable to read '%s': %s", image.c_str(), strerror(errno));
  std::vector<imageEntry> found;
  listImage(image, realRoot, "", &found);
  if (!needsRecord.empty()) {
    for (const imageEntry& entry : found)
      if (entry.name == kSystemNeedsEntry)
        throwMessage(
            "the runtime image holds '%s', the name of the record "
            "of its needs",
            kSystemNeedsEntry);
    imageEntry record;
    record.name = kSystemNeedsEntry;
    record.content = &needsRecord;
    record.size = needsRecord.size();
    found.push_back(record);
  }
  // Byte-wise order puts every directory before everything under it, since a name sorts before any
  // longer name it prefixes. parseRuntimeIndex demands both strict order and parents first, and
  // the fixed order keeps the output deterministic.
  std::sort(
      found.begin(), found.end(),
      [](const imageEntry& a, const imageEntry& b) { return a.name < b.name; });

  std::vector<deflatedChunk> deflated = deflateChunks(found);
  std::vector<runtimeEntry> entries;
  // Chunks follow the header back to back, in the order deflateChunks made them, so each chunk's
  // offset is the running sum of the compressed lengths before it.
  uint64_t offset = runtimeFormat::kHeaderLength;
  size_t chunkIndex = 0;
  for (const imageEntry& item : found) {
    runtimeEntry entry;
    entry.name = item.name;
    entry.directory = item.directory;
    entry.executable = item.executable;
    entry.size = item.size;
    // This loop repeats deflateChunks's chunk count per entry, so chunkIndex stays in step with
    // the deflated vector.
    for (uint64_t at = 0; !item.directory && at < item.size;
         at += kRuntimeChunkSize) {
      const deflatedChunk& made = deflated[chunkIndex++];
      runtimeChunk chunk;
      chunk.offset = offset;
      chunk.compressedLength = (uint32_t)made.data.size();
      chunk.crc = made.crc;
      offset += chunk.compressedLength;
      entry.chunks.push_back(chunk);
    }
    entries.push_back(entry);
  }
  std::string index = createRuntimeIndex(entries);
  runtimeRegion region;
  region.version = version;
  // The index follows the last chunk and ends the region, which parseRuntimeHeader requires:
  // length == indexOffset + indexLength.
  region.indexOffset = offset;
  region.indexLength = (uint32_t)index.size();
  region.indexCrc = libdeflate_crc32(0, index.data(), index.size());
  region.key = runtimeIndexKey(index);
  region.length = offset + index.size();
  region.entryCount = (uint32_t)entries.size();
  region.chunkSize = kRuntimeChunkSize;

  // With O_EXCL and O_NOFOLLOW the open fails if path already exists, even as a symbolic link, so
  // no existing file is overwritten.
  fileDescriptor out(
      openFile(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
  bool written = out.valid();
  std::string header = createRuntimeHeader(region);
  // Each step runs only if all before it succeeded, so errno is that of the first failing call;
  // close is checked too.
  written = written && writeAll(out.get(), header.data(), header.size());
  for (const deflatedChunk& chunk : deflated)
    written =
        written && writeAll(out.get(), chunk.data.data(), chunk.data.size());
  written = written && writeAll(out.get(), index.data(), index.size()) &&
            out.close() == 0;
  if (!written)
    throwMessage("Unable to write '%s': %s", path.c_str(), strerror(errno));
}

checkedRegion checkRuntimeRegion(const unsigned char* bytes, uint64_t length,
                                 const std::string& what) {
  checkedRegion checked;
  std::string damage;
  // Start 0 makes offsets count from bytes. A false return means no magic, while a bad header
  // returns true with damage set.
  if (!parseRuntimeHeader(bytes, 0, length, &checked.header, &damage))
    damage = "it has no runtime header";
  // The buffer must be exactly the region, with no bytes before or after it.
  if (damage.empty() && checked.header.length != length)
    damage = "its length is not the one its header gives";
  if (damage.empty())
    checked.entries = parseRuntimeIndex(bytes + checked.header.indexOffset,
                                        checked.header, &damage);
  if (damage.empty())
    damage = inflateRuntimeChunks(
        bytes, length, checked.entries, checked.header.chunkSize, workThreads(),
        [](size_t, uint64_t, const unsigned char*, size_t) {});
  if (!damage.empty())
    throwMessage("%s is not a whole Java runtime: %s", what.c_str(),
                 damage.c_str());
  return checked;
}

std::string readRegionFile(const unsigned char* bytes,
                           const checkedRegion& region,
                           const std::string& name) {
  for (size_t i = 0; i < region.entries.size(); i++) {
    const runtimeEntry& entry = region.entries[i];
    // Directory entries are skipped, so a directory name, a missing name and an empty file all
    // return "".
    if (entry.name != name || entry.directory) continue;
    std::string content(entry.size, '\0');
    // Inflated on one thread; the consumer copies each chunk to its content offset in the string
    // sized to entry.size beforehand.
    std::string damage = inflateRuntimeChunks(
        bytes, region.header.length, {entry}, region.header.chunkSize, 1,
        [&](size_t, uint64_t offset, const unsigned char* data, size_t length) {
          memcpy(&content[offset], data, length);
        });
    if (!damage.empty())
      throwMessage("the Java runtime is damaged: %s", damage.c_str());
    return content;
  }
  return "";
}
