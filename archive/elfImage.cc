/*
 * Finds where an ELF image ends from its header alone: the section header table's offset plus its
 * entry count times its entry size, or 0 for anything else.
 */
#include "archive/elfImage.h"

#include <cstring>

#include "archive/zipFormat.h"

using zipFormat::get2;
using zipFormat::get4;
using zipFormat::get8;

namespace {

// The ELF header fields that tell where the section header table ends,
// for the 64- and 32-bit layouts (class 2 and 1).
const int kElfClass = 4, kElfData = 5;
const int kElfShoff64 = 0x28, kElfShentsize64 = 0x3a, kElfShnum64 = 0x3c;
const int kElfShoff32 = 0x20, kElfShentsize32 = 0x2e, kElfShnum32 = 0x30;

}  // namespace

uint64_t elfImageLength(const unsigned char* header, size_t length) {
  if (length < kElfHeaderLength || memcmp(header, "\177ELF", 4) != 0 ||
      header[kElfData] != 1)
    return 0;
  uint64_t offset, count, entrySize;
  if (header[kElfClass] == 2) {
    offset = get8(header + kElfShoff64);
    entrySize = get2(header + kElfShentsize64);
    count = get2(header + kElfShnum64);
  } else if (header[kElfClass] == 1) {
    offset = get4(header + kElfShoff32);
    entrySize = get2(header + kElfShentsize32);
    count = get2(header + kElfShnum32);
  } else {
    return 0;
  }
  // Capping the offset at 2^48 keeps the sum from overflowing, since count and entrySize are
  // 16-bit. Offset 0x3000 with 30 entries of 64 bytes ends at 0x3780.
  if (count == 0 || offset == 0 || offset > (1ull << 48)) return 0;
  return offset + count * entrySize;
}
