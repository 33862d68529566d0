/*
 * Decides whether an ELF image has debug sections by reading only its headers. The file header
 * gives the section table, the table gives the section that holds section names, and each
 * section's name is then compared with the two prefixes. Every offset and length is checked
 * against `size` before it is used, and any check that fails yields false.
 */
#include "pack/debugSections.h"

#include <cstring>

namespace {

// A little-endian unsigned value of `width` bytes at `at`.
uint64_t readValue(const unsigned char* at, int width) {
  uint64_t value = 0;
  // Builds the value from the last byte down, so bytes 0x34 0x12 with width 2 give 0x1234.
  for (int i = width - 1; i >= 0; i--) value = value << 8 | at[i];
  return value;
}

// Where the fields of the file header and of a section header lie for one
// ELF class.
struct elfLayout {
  int word;  // bytes of an address or offset
  uint64_t sectionTableOffset, sectionHeaderSize, sectionCount,
      namesSectionIndex;                            // file header fields
  uint64_t nameOffset, sectionOffset, sectionSize;  // section header fields
};

const elfLayout kElf32 = {4, 0x20, 0x2e, 0x30, 0x32, 0, 0x10, 0x14};
const elfLayout kElf64 = {8, 0x28, 0x3a, 0x3c, 0x3e, 0, 0x18, 0x20};

bool inside(uint64_t size, uint64_t offset, uint64_t count) {
  return offset <= size && count <= size - offset;
}

}  // namespace

bool carriesDebugSections(const unsigned char* image, uint64_t size) {
  // 0x40 bytes cover every file header field that either layout reads, the last being the 2-byte
  // field at 0x3e. Byte 5 must be 1, the little-endian encoding that readValue assumes.
  if (size < 0x40 ||
      memcmp(image,
             "\x7f"
             "ELF",
             4) != 0 ||
      image[5] != 1)
    return false;
  const elfLayout* layout = image[4] == 1   ? &kElf32
                            : image[4] == 2 ? &kElf64
                                            : nullptr;
  if (!layout) return false;
  uint64_t table = readValue(image + layout->sectionTableOffset, layout->word);
  uint64_t entrySize = readValue(image + layout->sectionHeaderSize, 2);
  uint64_t count = readValue(image + layout->sectionCount, 2);
  uint64_t namesIndex = readValue(image + layout->namesSectionIndex, 2);
  // Each entry must reach past the end of its size field, so that the reads below stay inside one
  // entry. count and entrySize are read as 2 bytes each, so their product cannot overflow.
  if (entrySize < layout->sectionSize + layout->word || namesIndex >= count ||
      !inside(size, table, count * entrySize))
    return false;
  const unsigned char* namesHeader = image + table + namesIndex * entrySize;
  uint64_t names = readValue(namesHeader + layout->sectionOffset, layout->word);
  uint64_t namesSize =
      readValue(namesHeader + layout->sectionSize, layout->word);
  if (!inside(size, names, namesSize)) return false;
  const char* text = reinterpret_cast<const char*>(image + names);
  for (uint64_t i = 0; i < count; i++) {
    uint64_t name = readValue(image + table + i * entrySize, 4);
    if (name >= namesSize) continue;
    const char* start = text + name;
    size_t room = namesSize - name;
    size_t length = strnlen(start, room);
    if (length == room) continue;  // no terminating NUL inside the table
    if (strncmp(start, ".debug", 6) == 0 || strncmp(start, ".zdebug", 7) == 0)
      return true;
  }
  return false;
}
