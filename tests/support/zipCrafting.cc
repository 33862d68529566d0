/*
 * Builds ZIP archives byte by byte for tests, including ones whose headers disagree with their
 * data: declared sizes, entries overlapping one deflate stream, entries sharing one local header,
 * and long runs of zeros. Each builder collects a headerValues for each entry and writes each
 * local header, followed by its data. directoryAndEnd then writes central headers from the same
 * values and an end record pointing at them. Zip64 sizes appear only in the central headers' extra
 * field, and only for entries whose sizeInZip64 is set.
 */
#include "tests/support/zipCrafting.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "archive/zipFormat.h"
#include "archive/zipWriter.h"

using zipFormat::put2;
using zipFormat::put4;
using zipFormat::put8;

namespace {

uint32_t crcOf(const std::string& bytes) {
  return (uint32_t)crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                         (uInt)bytes.size());
}

// The CRC of `count` zero bytes.
uint32_t crcOfZeros(uint64_t count) {
  // One shared MiB of zeros, fed in pieces: 3 MiB plus 5 bytes takes four calls, the last one 5
  // bytes long.
  static const std::string zeros(1 << 20, '\0');
  // zlib's starting CRC value.
  uLong crc = crc32(0, nullptr, 0);
  for (uint64_t done = 0; done < count;) {
    uInt piece = (uInt)std::min<uint64_t>(zeros.size(), count - done);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), piece);
    done += piece;
  }
  return (uint32_t)crc;
}

// What one entry's headers say about it.
struct headerValues {
  std::string name;
  int method;
  uint32_t crc;
  uint64_t compressed;
  uint64_t size;
  uint64_t offset;  // of its local header
  // When set, both 32-bit size fields read 0xffffffff and the real sizes are written only in the
  // central header's zip64 field.
  bool sizeInZip64 = false;
};

std::string localHeader(const headerValues& v) {
  std::string out;
  put4(&out, 0x04034b50);
  // Version needed: 45 (4.5) for zip64, else 20 (2.0).
  put2(&out, v.sizeInZip64 ? 45 : 20);
  put2(&out, 0);
  put2(&out, v.method);
  put4(&out, 0);  // time and date
  put4(&out, v.crc);
  // In zip64 form these say 0xffffffff, and this local header has no extra field to hold the real
  // sizes.
  put4(&out, v.sizeInZip64 ? 0xffffffff : (uint32_t)v.compressed);
  put4(&out, v.sizeInZip64 ? 0xffffffff : (uint32_t)v.size);
  put2(&out, (uint32_t)v.name.size());
  put2(&out, 0);
  return out + v.name;
}

std::string centralHeader(const headerValues& v) {
  std::string extra;
  if (v.sizeInZip64) {
    // Zip64 extended information (id 1, 16 bytes): uncompressed size before compressed size, in
    // the format's order. No offset is included, so it stays in the 32-bit field.
    put2(&extra, 1);
    put2(&extra, 16);
    put8(&extra, v.size);
    put8(&extra, v.compressed);
  }
  std::string out;
  put4(&out, 0x02014b50);
  put2(&out, v.sizeInZip64 ? 45 : 20);
  put2(&out, v.sizeInZip64 ? 45 : 20);
  put2(&out, 0);
  put2(&out, v.method);
  put4(&out, 0);
  put4(&out, v.crc);
  put4(&out, v.sizeInZip64 ? 0xffffffff : (uint32_t)v.compressed);
  put4(&out, v.sizeInZip64 ? 0xffffffff : (uint32_t)v.size);
  put2(&out, (uint32_t)v.name.size());
  put2(&out, (uint32_t)extra.size());
  put2(&out, 0);  // comment
  put2(&out, 0);  // disk
  put2(&out, 0);  // internal attributes
  put4(&out, 0);  // external attributes
  put4(&out, (uint32_t)v.offset);
  return out + v.name + extra;
}

// The central directory of `entries` and the end record, for an archive
// whose entries' data ends at `directoryOffset`.
std::string directoryAndEnd(const std::vector<headerValues>& entries,
                            uint64_t directoryOffset) {
  std::string directory;
  for (const headerValues& v : entries) directory += centralHeader(v);
  std::string end;
  put4(&end, 0x06054b50);
  put4(&end, 0);
  // Entries on this disk and in total, both the same count.
  put2(&end, (uint32_t)entries.size());
  put2(&end, (uint32_t)entries.size());
  put4(&end, (uint32_t)directory.size());
  put4(&end, (uint32_t)directoryOffset);
  // Comment length 0, the form packExecutable accepts.
  put2(&end, 0);
  return directory + end;
}

}  // namespace

std::string craftZip(const std::vector<craftedEntry>& entries) {
  std::string out;
  std::vector<headerValues> headers;
  for (const craftedEntry& entry : entries) {
    std::string stored =
        entry.deflated ? deflateContent(entry.content) : entry.content;
    // The CRC is always of the real content, the compressed size of what is stored. Method 8 is
    // deflate and 0 is stored.
    headerValues v{entry.name,    entry.deflated ? 8 : 0, crcOf(entry.content),
                   stored.size(), entry.content.size(),   out.size()};
    // declaredSize replaces only the uncompressed size and forces the zip64 form, so the headers
    // can claim more or less than the data holds.
    if (entry.declaredSize) {
      v.size = *entry.declaredSize;
      v.sizeInZip64 = true;
    }
    out += localHeader(v) + stored;
    headers.push_back(v);
  }
  return out + directoryAndEnd(headers, out.size());
}

std::string craftOverlappingBomb(int count, uint64_t kernelSize) {
  std::string kernel = deflateContent(std::string(kernelSize, '\0'));
  // Built from the last entry back: each local header holds the CRC and
  // sizes of its entry, which take in every later local header.
  std::vector<headerValues> headers(count);
  std::vector<std::string> locals(count);
  uint32_t crc = crcOfZeros(kernelSize);
  uint64_t compressed = kernel.size(), size = kernelSize;
  for (int i = count - 1; i >= 0; i--) {
    if (i < count - 1) {
      const std::string& next = locals[i + 1];
      // Entry i's bytes are the next local header followed by entry i+1's bytes (size long), so
      // the header's CRC is combined ahead of the later CRC.
      crc = (uint32_t)crc32_combine(crcOf(next), crc, (z_off_t)size);
      size += next.size();
      // Each step adds a stored block: 5 header bytes plus the quoted header. With count 2, a
      // kernel of K bytes and a next header of H bytes, entry 1 has compressed size K, while entry
      // 0 has K+5+H and size kernelSize+H.
      compressed += 5 + next.size();
    }
    headers[i] = {"bomb/" + std::to_string(i), 8, crc, compressed, size, 0};
    locals[i] = localHeader(headers[i]);
  }
  std::string out;
  for (int i = 0; i < count; i++) {
    // Local headers hold no offsets, so offsets can be set here; they go only into the central
    // directory.
    headers[i].offset = out.size();
    out += locals[i];
    // The last local header is followed directly by the kernel.
    if (i == count - 1) break;
    // A stored block that is not the last: its header byte (BFINAL 0,
    // BTYPE 00), then LEN and its complement, then the quoted bytes.
    uint32_t length = (uint32_t)locals[i + 1].size();
    out.push_back('\0');
    put2(&out, length);
    // LEN and its one's complement are written little-endian. A stored block is byte-aligned, so
    // inflating copies the next local header verbatim, then goes on into that entry's block.
    put2(&out, ~length & 0xffff);
  }
  // Every entry's deflate stream ends in this one kernel.
  out += kernel;
  return out + directoryAndEnd(headers, out.size());
}

std::string craftZerosArchive(int count, uint64_t size,
                              const std::optional<craftedEntry>& first) {
  const uint64_t piece = 1 << 20;
  // Data is built from whole MiB chunks. A size of 0 passes and gives only the ending.
  if (size % piece != 0) throw std::runtime_error("not a multiple of 1 MiB");
  // A fresh stream flushed in full refers to nothing before it, and no
  // block of it is the last: copies of it follow one another in one deflate
  // stream, which an empty final block then ends.
  std::string zeros(piece, '\0'), chunk(piece, '\0');
  z_stream stream{};
  // Negative window bits give a raw deflate stream without the zlib wrapper, as ZIP stores it.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  stream.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
  stream.avail_in = (uInt)piece;
  stream.next_out = reinterpret_cast<Bytef*>(&chunk[0]);
  stream.avail_out = (uInt)chunk.size();
  // There is a full MiB of output room for one call. Z_FULL_FLUSH ends on a byte boundary and
  // drops the history, so the chunk can be repeated.
  deflate(&stream, Z_FULL_FLUSH);
  chunk.resize(stream.total_out);
  std::string ending(16, '\0');
  stream.next_out = reinterpret_cast<Bytef*>(&ending[0]);
  stream.avail_out = (uInt)ending.size();
  deflate(&stream, Z_FINISH);
  // total_out counts both calls, so the ending's length is the total minus the chunk's.
  ending.resize(stream.total_out - chunk.size());
  deflateEnd(&stream);

  uint32_t pieceCrc = crcOfZeros(piece);
  uint32_t crc = (uint32_t)crc32(0, nullptr, 0);
  // The CRC of size zeros is built from the piece CRC: 3 MiB combines it three times.
  for (uint64_t done = 0; done < size; done += piece)
    crc = (uint32_t)crc32_combine(crc, pieceCrc, (z_off_t)piece);
  std::string data;
  data.reserve(chunk.size() * (size / piece) + ending.size());
  for (uint64_t done = 0; done < size; done += piece) data += chunk;
  data += ending;

  std::string out;
  std::vector<headerValues> headers;
  if (first) {
    // The optional first entry is stored uncompressed at offset 0.
    headerValues v{first->name,           0,
                   crcOf(first->content), first->content.size(),
                   first->content.size(), 0};
    out += localHeader(v) + first->content;
    headers.push_back(v);
  }
  for (int i = 0; i < count; i++) {
    headerValues v{
        "zeros/" + std::to_string(i), 8, crc, data.size(), size, out.size()};
    // Only sizes of at least 0xffffffff take the zip64 form: a 4 GiB entry does, a 1 GiB one keeps
    // the 32-bit fields.
    v.sizeInZip64 = size >= 0xffffffff;
    out += localHeader(v) + data;
    headers.push_back(v);
  }
  return out + directoryAndEnd(headers, out.size());
}

std::string craftSharedEntryArchive(const std::string& name,
                                    const std::string& content, int count) {
  std::string stored = deflateContent(content);
  headerValues v{name, 8, crcOf(content), stored.size(), content.size(), 0};
  std::string out = localHeader(v) + stored;
  // count central headers, all with offset 0, point at the one local header, so every listed entry
  // reads the same bytes; count 3 lists `name` three times.
  return out + directoryAndEnd(std::vector<headerValues>(count, v), out.size());
}
