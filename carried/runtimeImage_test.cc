#include "carried/runtimeImage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/testSupport.h"

namespace {

// A small linked image: an executable, a file of three chunks, and a legal
// notice that links to java.base's copy, as jlink makes them.
std::string makeImage(const scratchDirectory& dir) {
  std::string image = dir / "image";
  for (const char* sub :
       {"", "/bin", "/lib", "/legal", "/legal/java.base", "/legal/java.sql"})
    mkdir((image + sub).c_str(), 0755);
  writeFile(image + "/bin/java", "#!/bin/sh\n", 0755);
  writeFile(image + "/lib/modules",
            std::string(2 * kRuntimeChunkSize + 5, 'm'));
  writeFile(image + "/legal/java.base/LICENSE", "the license\n", 0444);
  symlink("../java.base/LICENSE", (image + "/legal/java.sql/LICENSE").c_str());
  return image;
}

}  // namespace

// The region of an image is the same bytes every time, and reads back
// whole: entries in name order, a link stored as the file it leads to,
// the owner's execute permission kept.
TEST(runtimeImage, theSameImageGivesTheSameRegion) {
  scratchDirectory dir;
  std::string image = makeImage(dir);
  writeRuntimeRegion(image, 17, dir / "one.region");
  writeRuntimeRegion(image, 17, dir / "two.region");
  std::string bytes = readFile(dir / "one.region");
  EXPECT_EQ(bytes, readFile(dir / "two.region"));

  const unsigned char* data =
      reinterpret_cast<const unsigned char*>(bytes.data());
  checkedRegion region = checkRuntimeRegion(data, bytes.size(), "the region");
  EXPECT_EQ(17, region.header.version);
  std::vector<std::string> names;
  for (const runtimeEntry& entry : region.entries) {
    names.push_back(entry.name);
    EXPECT_EQ(entry.name == "bin/java", entry.executable) << entry.name;
  }
  EXPECT_EQ((std::vector<std::string>{
                "bin", "bin/java", "legal", "legal/java.base",
                "legal/java.base/LICENSE", "legal/java.sql",
                "legal/java.sql/LICENSE", "lib", "lib/modules"}),
            names);
  EXPECT_EQ("the license\n",
            readRegionFile(data, region, "legal/java.sql/LICENSE"));
  EXPECT_EQ(std::string(2 * kRuntimeChunkSize + 5, 'm'),
            readRegionFile(data, region, "lib/modules"));
  EXPECT_EQ("", readRegionFile(data, region, "lib"));
}

// What extraction could not make as a plain file or directory inside the
// runtime is refused when the region is written, and nothing is written.
TEST(runtimeImage, refusesWhatExtractionCouldNotMake) {
  struct {
    const char* name;
    void (*change)(const std::string& image);
    std::string message;
  } cases[] = {
      {"a link out of the image",
       [](const std::string& image) {
         symlink("/etc/hostname", (image + "/lib/outside").c_str());
       },
       "the runtime image holds 'lib/outside', a link that does not lead to "
       "a file inside it"},
      {"a link to a directory",
       [](const std::string& image) {
         symlink("../bin", (image + "/lib/bin").c_str());
       },
       "the runtime image holds 'lib/bin', a link that does not lead to a "
       "file inside it"},
      {"a FIFO",
       [](const std::string& image) {
         mkfifo((image + "/lib/pipe").c_str(), 0600);
       },
       "the runtime image holds 'lib/pipe', which is no regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratchDirectory dir;
    std::string image = makeImage(dir);
    c.change(image);
    EXPECT_EQ(c.message, thrownMessage([&] {
                writeRuntimeRegion(image, 17, dir / "runtime.region");
              }));
    EXPECT_FALSE(fileExists(dir / "runtime.region"));
  }
}
