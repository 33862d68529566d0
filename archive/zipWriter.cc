/*
 * Streams an archive to a byteSink through a buffer while collecting central directory headers in
 * memory, then appends the directory and end records. copyEntry and addEntry each build their
 * central header from the current `position` before putting their bytes, so `position` is then the
 * file offset of that entry's local header. createCentralHeader moves any size or offset that no
 * longer fits 32 bits into a ZIP64 extra field that leads the others. finish must come last: it
 * writes the directory and end records and flushes what is still buffered.
 */
#include "archive/zipWriter.h"

#include <zlib.h>

#include <algorithm>

#include "archive/zipFormat.h"
#include "util/strings.h"

using namespace zipFormat;

namespace {

// Buffered bytes are passed on from this many; larger copies go directly.
const size_t kBufferLength = 1 << 20;
// The largest value a 16-bit length field holds; it caps names, extra fields and the archive
// comment.
const size_t kLargestField = 65535;

// `extra` without ZIP64 fields. Throws when it is no well-formed series of
// fields, which could not be changed safely.
std::string withoutZip64Field(const std::string& extra,
                              const std::string& name) {
  const unsigned char* bytes =
      reinterpret_cast<const unsigned char*>(extra.data());
  std::string kept;
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    size_t length = get2(bytes + at + 2);
    // A field that overruns stops the loop with `at` short of the end, so the check below throws;
    // 1 to 3 leftover bytes throw too. Example: 6 bytes whose first field claims 4 bytes of value
    // need 8, so `at` stays 0.
    if (at + 4 + length > extra.size()) break;
    if (get2(bytes + at) != kZip64ExtraId) kept.append(extra, at, 4 + length);
    at += 4 + length;
  }
  if (at != extra.size())
    throwMessage("entry '%s' has damaged extra fields", name.c_str());
  return kept;
}

}  // namespace

std::string deflateContent(const std::string& content) {
  z_stream stream{};
  // Negative window bits give raw deflate data with no zlib header or trailer, the form a ZIP
  // entry stores.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    throwMessage("zlib cannot be initialised");
  // deflateBound sizes the output so that the single Z_FINISH call can complete; anything but
  // Z_STREAM_END is thrown below.
  std::string out(deflateBound(&stream, (uLong)content.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = (uInt)content.size();
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = (uInt)out.size();
  int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throwMessage("zlib cannot compress an entry");
  return out;
}

std::string createCentralHeader(const zipEntry& entry, uint64_t localOffset) {
  const uint64_t values[3] = {entry.size, entry.compressedSize, localOffset};
  const int offsets[3] = {kCentralSize, kCentralCompressed,
                          kCentralLocalOffset};
  std::string header = entry.header;
  std::string field;
  bool inputHadOne = false;
  for (int i = 0; i < 3; i++) {
    inputHadOne |= entry.inZip64[i];
    // A value equal to the marker goes wide too, since readers take the marker as a pointer to the
    // ZIP64 field. Example: offset 0x100000000 puts 8 bytes in the field and 0xffffffff in the
    // header; the field keeps the order size, compressed size, offset.
    bool wide = entry.inZip64[i] || values[i] >= kZip64Marker;
    if (wide) put8(&field, values[i]);
    set4(&header, offsets[i], wide ? kZip64Marker : (uint32_t)values[i]);
  }
  std::string extra;
  if (!field.empty()) {
    put2(&extra, kZip64ExtraId);
    put2(&extra, (uint32_t)field.size());
    extra += field;
    // An input that kept nothing in ZIP64 may still carry a stray field.
    extra +=
        inputHadOne ? entry.extra : withoutZip64Field(entry.extra, entry.name);
    const unsigned char* fixed =
        reinterpret_cast<const unsigned char*>(header.data());
    // Only the low byte is the version; the high byte is kept. Example: 20 becomes 45, while 63
    // stays 63.
    uint32_t needed = get2(fixed + kCentralVersionNeeded);
    if ((needed & 0xff) < (uint32_t)kZip64Version)
      set2(&header, kCentralVersionNeeded, (needed & 0xff00) | kZip64Version);
  } else {
    extra = entry.extra;
  }
  if (extra.size() > kLargestField)
    throwMessage(
        "entry '%s' would need more than 65,535 bytes of extra fields for "
        "its ZIP64 values",
        entry.name.c_str());
  set2(&header, kCentralExtraLength, (uint32_t)extra.size());
  // The output is one disk, so the entry's disk number is 0.
  set2(&header, kCentralDisk, 0);
  return header + entry.name + extra + entry.comment;
}

zipWriter::zipWriter(byteSink* out, uint64_t start)
    : out(out), position(start) {}

void zipWriter::put(const std::string& bytes) {
  put(bytes.data(), bytes.size());
}

void zipWriter::put(const char* bytes, size_t count) {
  // Large copies bypass the buffer, flushing it first so bytes reach the sink in order.
  if (count >= kBufferLength) {
    flush();
    out->write(bytes, count);
  } else {
    buffer.append(bytes, count);
    if (buffer.size() >= kBufferLength) flush();
  }
  // Counts bytes whether buffered or written, so it stays the file offset of the next byte.
  position += count;
}

void zipWriter::flush() {
  if (!buffer.empty()) out->write(buffer.data(), buffer.size());
  buffer.clear();
}

void zipWriter::copyEntry(const zipEntry& entry, const unsigned char* stored,
                          uint64_t length) {
  directory += createCentralHeader(entry, position);
  entries++;
  put(reinterpret_cast<const char*>(stored), (size_t)length);
}

void zipWriter::addEntry(const zipEntry& model, const std::string& content) {
  bool deflated = model.method == kMethodDeflated;
  std::string data = deflated ? deflateContent(content) : content;
  // The local header written below has no ZIP64 field, so both sizes must fit below the marker.
  if (data.size() >= kZip64Marker || content.size() >= kZip64Marker)
    throwMessage("entry '%s' has grown too large", model.name.c_str());
  if (model.name.size() > kLargestField)
    throwMessage("entry '%s' has too long a name", model.name.c_str());
  zipEntry entry;
  entry.name = model.name;
  entry.comment = model.comment;
  entry.method = deflated ? kMethodDeflated : kMethodStored;
  // Only the UTF-8 bit carries over, since the sizes and CRC are in the local header and the data
  // is not encrypted.
  entry.flags = model.flags & kFlagUtf8;
  entry.crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                    (uInt)content.size());
  entry.compressedSize = data.size();
  entry.size = content.size();
  int version = deflated ? 20 : 10;

  const unsigned char* fixed =
      reinterpret_cast<const unsigned char*>(model.header.data());
  std::string local;
  put4(&local, kLocalSignature);
  put2(&local, version);
  put2(&local, entry.flags);
  put2(&local, entry.method);
  // Time and date are the model's, read from offsets 12 and 14 of its central header.
  put2(&local, get2(fixed + 12));  // time
  put2(&local, get2(fixed + 14));  // date
  put4(&local, entry.crc);
  put4(&local, (uint32_t)entry.compressedSize);
  put4(&local, (uint32_t)entry.size);
  put2(&local, (uint32_t)entry.name.size());
  put2(&local, 0);
  local += entry.name;

  // The new entry's extra is empty and inZip64 all false, so the central header gets only a ZIP64
  // field, when the offset needs one.
  entry.header = model.header;
  set2(&entry.header, kCentralVersionNeeded, version);
  set2(&entry.header, kCentralFlags, entry.flags);
  set2(&entry.header, kCentralMethod, entry.method);
  set4(&entry.header, kCentralCrc, entry.crc);
  set2(&entry.header, kCentralNameLength, (uint32_t)entry.name.size());
  set2(&entry.header, kCentralCommentLength, (uint32_t)entry.comment.size());
  directory += createCentralHeader(entry, position);
  entries++;
  put(local);
  put(data);
}

uint64_t zipWriter::finish(const std::string& comment) {
  if (comment.size() > kLargestField)
    throwMessage("the archive comment is longer than 65,535 bytes");
  uint64_t directoryOffset = position;
  uint64_t directoryLength = directory.size();
  put(directory);
  // Swapping with an empty string releases the directory's memory.
  std::string().swap(directory);

  std::string end;
  // Then the classic record holds the markers, through the min calls below. Example: 70,000
  // entries give 0xffff in both count fields and the true count in the ZIP64 record.
  bool zip64 = entries >= kZip64CountMarker ||
               directoryOffset >= kZip64Marker ||
               directoryLength >= kZip64Marker;
  if (zip64) {
    uint64_t record = position;
    put4(&end, kZip64EndSignature);
    // The size excludes the 12 bytes of signature and this field: 56 - 12 = 44.
    put8(&end, kZip64EndLength - 12);  // the size of what follows
    put2(&end, kZip64Version);         // made by
    put2(&end, kZip64Version);         // needed
    put4(&end, 0);                     // this disk
    put4(&end, 0);                     // the directory's disk
    put8(&end, entries);
    put8(&end, entries);
    put8(&end, directoryLength);
    put8(&end, directoryOffset);
    put4(&end, kZip64LocatorSignature);
    put4(&end, 0);
    // The ZIP64 end record's offset, counted from the start of the file like every other offset
    // written here.
    put8(&end, record);
    put4(&end, 1);  // disks in all
  }
  put4(&end, kEndSignature);
  put2(&end, 0);
  put2(&end, 0);
  put2(&end, (uint32_t)std::min<uint64_t>(entries, kZip64CountMarker));
  put2(&end, (uint32_t)std::min<uint64_t>(entries, kZip64CountMarker));
  put4(&end, (uint32_t)std::min<uint64_t>(directoryLength, kZip64Marker));
  put4(&end, (uint32_t)std::min<uint64_t>(directoryOffset, kZip64Marker));
  put2(&end, (uint32_t)comment.size());
  end += comment;
  put(end);
  flush();
  return entries;
}
