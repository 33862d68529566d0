/*
 * Checks the desktop region from both sides: a sample `carriedDesktop` is written with
 * `createDesktopRegion` and must parse back unchanged; single flipped bits and cut-short copies
 * must each yield their own damage message; and, placed after the launcher image in a file, it
 * must be found by `readCarriedAppId`.
 */
#include "carried/desktopRegion.h"

#include <gtest/gtest.h>

#include "tests/support/testSupport.h"

namespace {

// A sample covering each case the reader must keep apart: a file type with two patterns and one
// with an empty description, a PNG icon of side 48 and an SVG marked by size 0, `terminal` left
// false.
carriedDesktop notes() {
  carriedDesktop desktop;
  desktop.appId = "com.example.Notes";
  desktop.appName = "Notes";
  desktop.comment = "Takes notes";
  desktop.categories = "Office;";
  desktop.fileTypes.push_back(
      {"application/x-notes", {"*.notes", "*.nts"}, "Notes document"});
  desktop.fileTypes.push_back({"text/x-a", {"*.a"}, ""});
  desktop.icons.push_back({48, pngHeaderOf(48, 48)});
  desktop.icons.push_back({0, "<svg/>"});
  return desktop;
}

std::string parse(const std::string& region, carriedDesktop* desktop) {
  return parseDesktopRegion((const unsigned char*)region.data(), region.size(),
                            desktop);
}

}  // namespace

TEST(desktopRegion, readsBackWhatItCarries) {
  carriedDesktop read;
  ASSERT_EQ("", parse(createDesktopRegion(notes()), &read));
  carriedDesktop written = notes();
  EXPECT_EQ(written.appId, read.appId);
  EXPECT_EQ(written.appName, read.appName);
  EXPECT_EQ(written.comment, read.comment);
  EXPECT_EQ(written.categories, read.categories);
  EXPECT_FALSE(read.terminal);
  ASSERT_EQ(2u, read.fileTypes.size());
  EXPECT_EQ(written.fileTypes[0].patterns, read.fileTypes[0].patterns);
  EXPECT_EQ("Notes document", read.fileTypes[0].description);
  EXPECT_EQ("", read.fileTypes[1].description);
  ASSERT_EQ(2u, read.icons.size());
  EXPECT_EQ(48u, read.icons[0].size);
  EXPECT_EQ(0u, read.icons[1].size);
  EXPECT_EQ("<svg/>", read.icons[1].bytes);
}

TEST(desktopRegion, saysWhatIsDamaged) {
  std::string region = createDesktopRegion(notes());
  std::string flippedRecord = region;
  // Byte 40 lies past the 32-byte header, inside the records, so only the records' CRC fails.
  flippedRecord[40] ^= 1;
  std::string flippedHeader = region;
  // Byte 13 falls in the region length field (bytes 12-15), which the header's own CRC at byte 28
  // covers.
  flippedHeader[13] ^= 1;
  struct {
    std::string bytes;
    const char* damage;
  } cases[] = {
      {flippedRecord, "its records fail their CRC check"},
      {flippedHeader, "its header fails its CRC check"},
      {region.substr(0, region.size() - 1), "its length runs past its end"},
      {region.substr(0, 20), "does not start with its magic bytes"},
  };
  for (const auto& c : cases) {
    carriedDesktop read;
    EXPECT_PRED2(contains, parse(c.bytes, &read), c.damage) << c.damage;
  }
}

TEST(desktopRegion, isFoundAfterTheLauncherImageOfAPackedFile) {
  scratchDirectory dir;
  std::string image = readFile(LAUNCHER_UNIX);
  writeFile(dir / "bare", image);
  // The trailing "PK" starts the archive that follows the region; the bare image carries none, so
  // its id reads back as "".
  writeFile(dir / "carrying", image + createDesktopRegion(notes()) + "PK");
  EXPECT_EQ("", readCarriedAppId((dir / "bare").c_str()));
  EXPECT_EQ("com.example.Notes", readCarriedAppId((dir / "carrying").c_str()));
  std::string damaged = image + createDesktopRegion(notes());
  // The same record byte as in saysWhatIsDamaged, now in a file, so the message must name the
  // file's path.
  damaged[image.size() + 40] ^= 1;
  writeFile(dir / "damaged", damaged);
  EXPECT_PRED2(contains, thrownMessage([&] {
                 readCarriedAppId((dir / "damaged").c_str());
               }),
               "The desktop data inside '" + (dir / "damaged") +
                   "' is damaged: its records fail");
}
