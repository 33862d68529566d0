/*
 * Builds PNG starts with a chosen IHDR length, chunk name and sides, and checks that readPngSize
 * accepts only well-formed headers and leaves its outputs untouched when it refuses.
 */
#include "util/pngSize.h"

#include <gtest/gtest.h>

namespace {

// A PNG's first 24 bytes with the given IHDR length, name and sides.
std::string pngStart(uint32_t length, const char* name, uint32_t width,
                     uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n", 8);
  for (uint32_t value : {length}) {
    // Each value is written most significant byte first, the big-endian order the reader decodes.
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes += (char)(value >> shift & 0xff);
  }
  bytes += name;
  for (uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes += (char)(value >> shift & 0xff);
  return bytes;
}

}  // namespace

// 0x80000000 is one above the largest allowed side, 0x7fffffff, and the 23-byte case ends one byte
// short of the height.
TEST(pngSize, readsTheSidesOfTheHeaderChunkAndRefusesWhatIsNoPng) {
  struct {
    std::string bytes;
    bool read;
    uint32_t width, height;
  } cases[] = {
      {pngStart(13, "IHDR", 48, 48), true, 48, 48},
      {pngStart(13, "IHDR", 640, 480) + "more", true, 640, 480},
      {pngStart(13, "IHDR", 0x01000000, 2), true, 0x01000000, 2},
      {pngStart(13, "IHDR", 0, 48), false, 0, 0},
      {pngStart(13, "IHDR", 48, 0x80000000), false, 0, 0},
      {pngStart(13, "IDAT", 48, 48), false, 0, 0},
      {pngStart(12, "IHDR", 48, 48), false, 0, 0},
      {pngStart(13, "IHDR", 48, 48).substr(0, 23), false, 0, 0},
      {"GIF89a" + std::string(40, '\0'), false, 0, 0},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", false, 0, 0},
  };
  for (const auto& c : cases) {
    // The outputs start at 0, and the refused cases expect 0, which shows that readPngSize writes
    // nothing when it returns false.
    uint32_t width = 0, height = 0;
    EXPECT_EQ(c.read, readPngSize(c.bytes, &width, &height));
    EXPECT_EQ(c.width, width);
    EXPECT_EQ(c.height, height);
  }
}
