#include "archive/zipReader.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "archive/inflater.h"
#include "archive/zipComment.h"
#include "archive/zipFormat.h"
#include "util/strings.h"

using namespace zipFormat;

namespace {

// read() reserves at most this much ahead: an entry's declared size is
// trusted only once inflating has produced that content.
const uint64_t kLargestReserve = 1 << 20;

// The values of the ZIP64 extended information field in `extra` for those of
// `fields` that hold the 32-bit marker, in the format's order. Returns false
// when a well-formed field holding them all is missing. `kept` (when not
// null) receives the other extra fields, in their order, without ZIP64 ones.
bool readZip64Field(const std::string& extra, uint64_t* const fields[3],
                    std::string* kept) {
  const unsigned char* bytes =
      reinterpret_cast<const unsigned char*>(extra.data());
  bool found = false, complete = false;
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    size_t length = get2(bytes + at + 2), value = at + 4;
    if (value + length > extra.size()) return false;
    bool zip64 = get2(bytes + at) == kZip64ExtraId;
    if (zip64 && !found) {
      found = true;
      size_t end = value + length;
      complete = true;
      for (int i = 0; i < 3; i++) {
        if (*fields[i] != kZip64Marker) continue;
        if (value + 8 > end) {
          complete = false;
          break;
        }
        *fields[i] = get8(bytes + value);
        value += 8;
      }
    } else if (kept && !zip64) {
      // A second ZIP64 field is dropped: the header gets one, rebuilt.
      kept->append(extra, at, 4 + length);
    }
    at += 4 + length;
  }
  if (at != extra.size()) return false;
  return complete;
}

// True when `extra` is a series of fields whose lengths stay inside it.
// Fewer than four bytes left over after the last field are tolerated, as
// readers do for the padding that aligns stored data.
bool wellFormedExtra(const std::string& extra) {
  const unsigned char* bytes =
      reinterpret_cast<const unsigned char*>(extra.data());
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    at += 4 + get2(bytes + at + 2);
    if (at > extra.size()) return false;
  }
  return true;
}

// True when `text` is well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isUtf8(const std::string& text) {
  const unsigned char* bytes =
      reinterpret_cast<const unsigned char*>(text.data());
  size_t size = text.size();
  for (size_t at = 0; at < size;) {
    unsigned lead = bytes[at];
    int more = lead < 0x80                   ? 0
               : lead >= 0xc2 && lead < 0xe0 ? 1
               : lead >= 0xe0 && lead < 0xf0 ? 2
               : lead >= 0xf0 && lead < 0xf5 ? 3
                                             : -1;
    if (more < 0 || size - at <= (size_t)more) return false;
    uint32_t code = more == 0 ? lead : lead & (0x3f >> more);
    for (int i = 1; i <= more; i++) {
      if ((bytes[at + i] & 0xc0) != 0x80) return false;
      code = code << 6 | (bytes[at + i] & 0x3f);
    }
    if ((more == 2 && (code < 0x800 || (code >= 0xd800 && code < 0xe000))) ||
        (more == 3 && (code < 0x10000 || code > 0x10ffff)))
      return false;
    at += 1 + more;
  }
  return true;
}

}  // namespace

zipReader::zipReader(const std::string& path) : filePath(path), mapping(path) {
  readArchive(nullptr);
}

zipReader::zipReader(const std::string& path, const std::string& onlyName)
    : filePath(path), mapping(path) {
  readArchive(&onlyName);
}

void zipReader::readArchive(const std::string* onlyName) {
  int64_t endRecord = findEndRecord(filePath.c_str());
  if (endRecord < 0) throwDamaged("no end record ends the file");
  uint64_t start, length;
  readEndRecords(endRecord, &start, &length);
  readDirectory(start, length, onlyName);
}

void zipReader::throwDamaged(const std::string& what) const {
  throwMessage("'%s' is not a readable ZIP archive: %s", filePath.c_str(),
               what.c_str());
}

void zipReader::readEndRecords(int64_t endRecord, uint64_t* start,
                               uint64_t* length) {
  const unsigned char* end = mapping.data() + endRecord;
  uint64_t entries = get2(end + 10);
  uint64_t directoryLength = get4(end + 12);
  uint64_t directoryOffset = get4(end + 16);
  uint64_t directoryEnd = (uint64_t)endRecord;

  // The ZIP64 end record and its locator sit just before the end record.
  bool marked = entries == kZip64CountMarker ||
                directoryLength == kZip64Marker ||
                directoryOffset == kZip64Marker;
  int64_t locator = endRecord - kZip64LocatorLength;
  int64_t record = locator - kZip64EndLength;
  bool located =
      locator >= 0 && get4(mapping.data() + locator) == kZip64LocatorSignature;
  if (marked && !located)
    throwDamaged("the ZIP64 end record locator is missing");
  if (located) {
    if (record < 0 || get4(mapping.data() + record) != kZip64EndSignature) {
      if (marked) throwDamaged("the ZIP64 end record is missing");
    } else {
      directoryLength = get8(mapping.data() + record + 40);
      directoryOffset = get8(mapping.data() + record + 48);
      directoryEnd = (uint64_t)record;
    }
  }
  // Where the archive's own offset 0 lies in the file: the central
  // directory ends where the end records begin.
  if (directoryLength > directoryEnd ||
      directoryOffset > directoryEnd - directoryLength)
    throwDamaged("the central directory lies outside the file");
  uint64_t base = directoryEnd - directoryLength - directoryOffset;
  directoryStart = base + directoryOffset;
  *start = directoryStart;
  *length = directoryLength;
  // Local offsets are shifted by `base` as the directory is read.
  prefix = base;
}

void zipReader::readDirectory(uint64_t start, uint64_t length,
                              const std::string* onlyName) {
  const unsigned char* directory = mapping.data() + start;
  uint64_t at = 0;
  while (at + kCentralLength <= length) {
    const unsigned char* header = directory + at;
    if (get4(header) != kCentralSignature)
      throwDamaged("bad central directory entry");
    uint64_t nameLength = get2(header + kCentralNameLength);
    uint64_t extraLength = get2(header + kCentralExtraLength);
    uint64_t commentLength = get2(header + kCentralCommentLength);
    uint64_t next =
        at + kCentralLength + nameLength + extraLength + commentLength;
    if (next > length) throwDamaged("bad central directory entry");
    if (onlyName &&
        (nameLength != onlyName->size() ||
         strncasecmp(reinterpret_cast<const char*>(header) + kCentralLength,
                     onlyName->c_str(), nameLength) != 0 ||
         memchr(header + kCentralLength, 0, nameLength))) {
      at = next;
      continue;
    }

    zipEntry entry;
    const char* text = reinterpret_cast<const char*>(header);
    entry.header.assign(text, kCentralLength);
    entry.name.assign(text + kCentralLength, nameLength);
    std::string extra(text + kCentralLength + nameLength, extraLength);
    entry.comment.assign(text + kCentralLength + nameLength + extraLength,
                         commentLength);
    entry.flags = get2(header + kCentralFlags);
    entry.method = get2(header + kCentralMethod);
    entry.crc = get4(header + kCentralCrc);
    entry.compressedSize = get4(header + kCentralCompressed);
    entry.size = get4(header + kCentralSize);
    entry.localOffset = get4(header + kCentralLocalOffset);
    uint64_t* const fields[3] = {&entry.size, &entry.compressedSize,
                                 &entry.localOffset};
    bool anyMarked = false;
    for (int i = 0; i < 3; i++) {
      entry.inZip64[i] = *fields[i] == kZip64Marker;
      anyMarked |= entry.inZip64[i];
    }
    if (anyMarked) {
      if (!readZip64Field(extra, fields, &entry.extra))
        throwDamaged("entry '" + entry.name + "' lacks its ZIP64 sizes");
    } else {
      // Copied as they are: nothing in them has to change.
      entry.extra = extra;
    }
    // An offset that would pass the end of the address range is left where
    // locate() refuses it.
    entry.localOffset = entry.localOffset > UINT64_MAX - prefix
                            ? UINT64_MAX
                            : entry.localOffset + prefix;
    entryList.push_back(std::move(entry));
    if (onlyName) return;
    at = next;
  }
  if (onlyName) return;
  // Bytes left over after the last whole entry mean that some entry's
  // lengths are wrong (a comment that runs into the next header, say), so
  // the entries after it cannot be found. Java refuses such an archive;
  // packing what was read would silently drop them.
  if (at != length)
    throwDamaged("the central directory ends in " +
                 std::to_string(length - at) + " bytes that are no entry");
}

void zipReader::checkCopyable(const zipEntry& entry) const {
  const char* name = entry.name.c_str();
  if (entry.flags & kFlagEncrypted)
    throwMessage("'%s': entry '%s' is encrypted", filePath.c_str(), name);
  if (entry.method != kMethodStored && entry.method != kMethodDeflated)
    throwMessage(
        "'%s': entry '%s' uses compression method %d, which cannot be read",
        filePath.c_str(), name, entry.method);
  if (entry.method == kMethodStored && entry.compressedSize != entry.size)
    throwDamaged("stored entry '" + entry.name + "' has two sizes");
  // Java and ZIP libraries refuse a central header whose extra fields
  // overrun it.
  if (!wellFormedExtra(entry.extra))
    throwDamaged("entry '" + entry.name + "' has damaged extra fields");
  if ((entry.flags & kFlagUtf8) &&
      !(isUtf8(entry.name) && isUtf8(entry.comment)))
    throwDamaged("entry '" + entry.name +
                 "' is flagged UTF-8 but its name or comment is not");
}

zipSpan zipReader::locateData(const zipEntry& entry) const {
  uint64_t local = entry.localOffset;
  if (local > directoryStart || directoryStart - local < (uint64_t)kLocalLength)
    throwDamaged("bad local header of entry '" + entry.name + "'");
  const unsigned char* header = mapping.data() + local;
  uint64_t nameLength = get2(header + kLocalNameLength);
  uint64_t extraLength = get2(header + kLocalExtraLength);
  zipSpan span;
  span.offset = local;
  span.dataOffset = local + kLocalLength + nameLength + extraLength;
  if (get4(header) != kLocalSignature || span.dataOffset > directoryStart ||
      entry.name.compare(0, std::string::npos,
                         reinterpret_cast<const char*>(header + kLocalLength),
                         nameLength) != 0 ||
      (int)get2(header + kLocalMethod) != entry.method)
    throwDamaged("bad local header of entry '" + entry.name + "'");
  if (entry.compressedSize > directoryStart - span.dataOffset)
    throwDamaged("the data of entry '" + entry.name +
                 "' runs into the central directory");
  return span;
}

uint64_t zipReader::checkTrailer(const zipEntry& entry,
                                 const zipSpan& span) const {
  const unsigned char* header = mapping.data() + span.offset;
  if (!(get2(header + kLocalFlags) & kFlagDescriptor)) {
    // Without a data descriptor the local header holds the sizes and CRC;
    // sizes kept in its ZIP64 field are checked by decompressing.
    uint32_t localCompressed = get4(header + kLocalCompressed);
    uint32_t localSize = get4(header + kLocalSize);
    if (get4(header + kLocalCrc) != entry.crc ||
        (localCompressed != kZip64Marker &&
         localCompressed != entry.compressedSize) ||
        (localSize != kZip64Marker && localSize != entry.size))
      throwDamaged("the local header of entry '" + entry.name +
                   "' disagrees with the central directory");
    return 0;
  }
  // A descriptor follows the data: an optional signature, the CRC and
  // both sizes in 4 or 8 bytes each. The form whose values agree with the
  // central directory is the one there.
  uint64_t dataEnd = span.dataOffset + entry.compressedSize;
  const unsigned char* after = mapping.data() + dataEnd;
  uint64_t room = directoryStart - dataEnd;
  for (int signed_ = 1; signed_ >= 0; signed_--) {
    for (int wide = 0; wide <= 1; wide++) {
      uint64_t length = (signed_ ? 4 : 0) + 4 + (wide ? 16 : 8);
      if (length > room) continue;
      const unsigned char* fields = after + (signed_ ? 4 : 0);
      if (signed_ && get4(after) != kDescriptorSignature) continue;
      uint64_t compressed = wide ? get8(fields + 4) : get4(fields + 4);
      uint64_t size = wide ? get8(fields + 12) : get4(fields + 8);
      if (get4(fields) == entry.crc && compressed == entry.compressedSize &&
          size == entry.size)
        return length;
    }
  }
  throwDamaged("entry '" + entry.name + "' lacks its data descriptor");
}

zipSpan zipReader::locate(const zipEntry& entry) const {
  checkCopyable(entry);
  zipSpan span = locateData(entry);
  uint64_t dataEnd = span.dataOffset + entry.compressedSize;
  span.length = dataEnd + checkTrailer(entry, span) - span.offset;
  return span;
}

void zipReader::checkLayout() const {
  struct stored {
    uint64_t offset, end;
    const zipEntry* entry;
  };
  std::vector<stored> spans;
  spans.reserve(entryList.size());
  for (const zipEntry& entry : entryList) {
    zipSpan span = locate(entry);
    spans.push_back({span.offset, span.offset + span.length, &entry});
  }
  std::sort(spans.begin(), spans.end(), [](const stored& a, const stored& b) {
    return a.offset < b.offset || (a.offset == b.offset && a.end < b.end);
  });
  // Sorted by where they begin, two spans overlap only if some span begins
  // before the one just before it ends.
  for (size_t i = 1; i < spans.size(); i++)
    if (spans[i].offset < spans[i - 1].end)
      throwDamaged("entries '" + spans[i - 1].entry->name + "' and '" +
                   spans[i].entry->name + "' overlap (a possible zip bomb)");
}

void zipReader::decode(
    const zipEntry& entry,
    const std::function<void(const char*, size_t)>& consume) const {
  zipSpan span = locate(entry);
  storedData data;
  data.bytes = mapping.data() + span.dataOffset;
  data.compressedSize = entry.compressedSize;
  data.method = entry.method;
  data.size = entry.size;
  data.crc = entry.crc;
  std::string problem = inflateStored(data, consume);
  if (!problem.empty()) throwDamaged("entry '" + entry.name + "' " + problem);
}

std::string zipReader::read(const zipEntry& entry, uint64_t limit) const {
  if (entry.size > limit)
    throwDamaged("entry '" + entry.name + "' is implausibly large");
  std::string content;
  content.reserve((size_t)std::min(entry.size, kLargestReserve));
  decode(entry, [&](const char* bytes, size_t count) {
    content.append(bytes, count);
  });
  return content;
}

void zipReader::verify(const zipEntry& entry) const {
  decode(entry, [](const char*, size_t) {});
}
