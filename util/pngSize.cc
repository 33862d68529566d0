/*
 * Reads a PNG image's width and height from the fixed layout of its start: the signature, then an
 * IHDR chunk whose big-endian length, name and sides lie at known offsets.
 */
#include "util/pngSize.h"

#include <cstring>

namespace {

const char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
const uint32_t kLargestSide = 0x7fffffff;

// Each byte is cast to unsigned char first, so a high byte such as 0x89 does not sign-extend
// before the shift.
uint32_t bigEndian4(const std::string& bytes, size_t at) {
  return (uint32_t)(unsigned char)bytes[at] << 24 |
         (uint32_t)(unsigned char)bytes[at + 1] << 16 |
         (uint32_t)(unsigned char)bytes[at + 2] << 8 |
         (uint32_t)(unsigned char)bytes[at + 3];
}

}  // namespace

bool readPngSize(const std::string& bytes, uint32_t* width, uint32_t* height) {
  // signature (8), chunk length (4), "IHDR" (4), width (4), height (4)
  if (bytes.size() < 24 || memcmp(bytes.data(), kSignature, 8) != 0 ||
      bigEndian4(bytes, 8) != 13 || bytes.compare(12, 4, "IHDR") != 0)
    return false;
  uint32_t w = bigEndian4(bytes, 16), h = bigEndian4(bytes, 20);
  if (w == 0 || h == 0 || w > kLargestSide || h > kLargestSide) return false;
  *width = w;
  *height = h;
  return true;
}
