/*
 * Writes and reads the desktop region a program file carries: an 8-byte magic, a header of
 * version, total length, records CRC, two zero words and a CRC of the preceding 28 header bytes,
 * then records of one kind byte, a four-byte length and the bytes. createDesktopRegion builds it
 * from a carriedDesktop; parseDesktopRegion checks and decodes it, returning a reason for damage
 * or an empty string. readCarriedDesktop finds the region just after the carried runtime, else
 * just after the ELF image, and throws when a region with the magic turns out damaged.
 */
#include "carried/desktopRegion.h"

#include <errno.h>
#include <libdeflate.h>

#include <cstring>

#include "archive/elfImage.h"
#include "archive/zipFormat.h"
#include "carried/runtimeRegion.h"
#include "util/fileHandles.h"
#include "util/pathServices.h"
#include "util/pngSize.h"
#include "util/posixFile.h"
#include "util/strings.h"

using zipFormat::get4;

const char desktopFormat::kMagic[8] = {'\x89', 'D', 'E', 'S',
                                       'K',    'T', 'O', 'P'};

namespace {

using namespace desktopFormat;

// These numbers are stored in the file; renumbering makes existing regions unreadable.
enum desktopRecordKind : unsigned char {
  kAppId = 1,
  kAppName = 2,
  kComment = 3,
  kCategories = 4,
  kTerminal = 5,
  kFileType = 6,
  kPngIcon = 7,
  kSvgIcon = 8,
};

// Low byte first, the order the reading side's get4 expects.
void put4(std::string* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out->push_back((char)(value >> shift & 0xff));
}

// kTerminal with no bytes takes 5 bytes: kind plus a zero length.
void putRecord(std::string* out, desktopRecordKind kind,
               const std::string& bytes) {
  out->push_back((char)kind);
  put4(out, (uint32_t)bytes.size());
  *out += bytes;
}

uint32_t crcOf(const void* data, size_t length) {
  return libdeflate_crc32(0, data, length);
}

// The NUL-ended fields of a file type's record.
std::vector<std::string> fieldsOf(const std::string& bytes) {
  // Every field must end in NUL: "a\0b\0" gives {"a", "b"}, "a\0b" gives {}, which the caller
  // reports as missing fields.
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\0', at);
    if (end == std::string::npos) return {};
    fields.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

}  // namespace

std::string createDesktopRegion(const carriedDesktop& desktop) {
  std::string records;
  // Written even when empty; parsing then rejects the region for naming no application id.
  putRecord(&records, kAppId, desktop.appId);
  if (!desktop.appName.empty()) putRecord(&records, kAppName, desktop.appName);
  if (!desktop.comment.empty()) putRecord(&records, kComment, desktop.comment);
  if (!desktop.categories.empty())
    putRecord(&records, kCategories, desktop.categories);
  // Presence alone means true.
  if (desktop.terminal) putRecord(&records, kTerminal, "");
  for (const desktopFileType& type : desktop.fileTypes) {
    std::string fields = type.mimeType + '\0' + type.description + '\0';
    for (const std::string& pattern : type.patterns) fields += pattern + '\0';
    putRecord(&records, kFileType, fields);
  }
  for (const desktopIcon& icon : desktop.icons)
    putRecord(&records, icon.size ? kPngIcon : kSvgIcon, icon.bytes);

  std::string region(kMagic, 8);
  put4(&region, kFormatVersion);
  put4(&region, (uint32_t)(kHeaderLength + records.size()));
  put4(&region, crcOf(records.data(), records.size()));
  put4(&region, 0);
  put4(&region, 0);
  // Computed last, so it covers the total length and records CRC just written.
  put4(&region, crcOf(region.data(), region.size()));
  return region + records;
}

std::string parseDesktopRegion(const unsigned char* bytes, size_t length,
                               carriedDesktop* desktop) {
  *desktop = carriedDesktop();
  if (length < kHeaderLength || memcmp(bytes, kMagic, 8) != 0)
    return "it does not start with its magic bytes";
  if (get4(bytes + 28) != crcOf(bytes, 28))
    return "its header fails its CRC check";
  if (get4(bytes + 8) != kFormatVersion)
    return "it is of format " + std::to_string(get4(bytes + 8)) +
           ", which this launcher does not read";
  uint32_t total = get4(bytes + 12);
  // Keeps the records CRC and the loop below within the given bytes.
  if (total < kHeaderLength || total > length)
    return "its length runs past its end";
  if (get4(bytes + 16) != crcOf(bytes + kHeaderLength, total - kHeaderLength))
    return "its records fail their CRC check";
  size_t at = kHeaderLength;
  while (at < total) {
    // Five is the kind byte plus the four-byte length.
    if (total - at < 5) return "a record is cut short";
    desktopRecordKind kind = (desktopRecordKind)bytes[at];
    uint32_t size = get4(bytes + at + 1);
    at += 5;
    // Compared against what remains rather than at + size, so a huge size cannot wrap around.
    if (size > total - at) return "a record runs past the region's end";
    std::string value((const char*)bytes + at, size);
    at += size;
    switch (kind) {
      case kAppId:
        desktop->appId = value;
        break;
      case kAppName:
        desktop->appName = value;
        break;
      case kComment:
        desktop->comment = value;
        break;
      case kCategories:
        desktop->categories = value;
        break;
      case kTerminal:
        desktop->terminal = true;
        break;
      case kFileType: {
        std::vector<std::string> fields = fieldsOf(value);
        // At least a MIME type, a description and one pattern.
        if (fields.size() < 3) return "a file type lacks its fields";
        desktopFileType type;
        type.mimeType = fields[0];
        type.description = fields[1];
        type.patterns.assign(fields.begin() + 2, fields.end());
        desktop->fileTypes.push_back(type);
        break;
      }
      case kPngIcon:
      case kSvgIcon: {
        desktopIcon icon;
        icon.bytes = value;
        uint32_t height = 0;
        // The width becomes the icon's size; the height is read but not kept.
        if (kind == kPngIcon && !readPngSize(value, &icon.size, &height))
          return "an icon is no PNG image";
        desktop->icons.push_back(icon);
        break;
      }
      default:
        return "a record is of unknown kind " + std::to_string((int)kind);
    }
  }
  if (desktop->appId.empty()) return "it names no application id";
  return "";
}

bool readCarriedDesktop(const char* path, carriedDesktop* desktop) {
  uint64_t start = 0;
  runtimeRegion runtime;
  // Without a carried runtime, the region would follow the ELF image instead.
  if (readCarriedRuntime(path, &runtime))
    start = runtime.start + runtime.length;
  int64_t fileSize;
  fileDescriptor fd = openRegularFile(path, &fileSize);
  if (start == 0) {
    unsigned char elf[kElfHeaderLength];
    ssize_t done = readAt(fd.get(), elf, sizeof elf, 0);
    if (done < 0)
      throwMessage("Unable to read '%s': %s", path, strerror(errno));
    start = elfImageLength(elf, (size_t)done);
  }
  uint64_t size = (uint64_t)fileSize;
  // Zero start means no place was found; too few bytes for a header means no region.
  if (start == 0 || size < start || size - start < kHeaderLength) return false;
  unsigned char header[kHeaderLength];
  ssize_t done = readAt(fd.get(), header, sizeof header, (off_t)start);
  if (done < 0) throwMessage("Unable to read '%s': %s", path, strerror(errno));
  // No magic at that place means there is no region, not a damaged one.
  if ((size_t)done < sizeof header || memcmp(header, kMagic, 8) != 0)
    return false;
  uint32_t total = get4(header + 12);
  // Checked before allocating, so kLargestRegion bounds the buffer.
  if (total > kLargestRegion || total > size - start || total < kHeaderLength)
    throwMessage("The desktop data inside '%s' is damaged: %s", path,
                 "its length runs past the file's end");
  std::string region(total, '\0');
  done = readAt(fd.get(), &region[0], total, (off_t)start);
  if (done < 0) throwMessage("Unable to read '%s': %s", path, strerror(errno));
  // Passing the bytes actually read lets a short read fail parsing's length check.
  std::string damage = parseDesktopRegion((const unsigned char*)region.data(),
                                          (size_t)done, desktop);
  if (!damage.empty())
    throwMessage("The desktop data inside '%s' is damaged: %s", path,
                 damage.c_str());
  return true;
}

std::string readCarriedAppId(const char* path) {
  carriedDesktop desktop;
  // An empty id stands for a file without desktop data.
  if (!readCarriedDesktop(path, &desktop)) return "";
  return desktop.appId;
}
