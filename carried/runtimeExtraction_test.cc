#include "carried/runtimeExtraction.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "carried/runtimeImage.h"
#include "carried/systemNeeds.h"
#include "tests/support/testSupport.h"

namespace {

// An ELF header whose section header table (one entry of 64 bytes) ends
// the image at byte 128: where a launcher image would end.
std::string smallElfImage() {
  std::string image(128, '\0');
  image.replace(0, 4, "\177ELF");
  image[4] = 2;      // 64-bit
  image[5] = 1;      // little-endian
  image[0x28] = 64;  // e_shoff
  image[0x3a] = 64;  // e_shentsize
  image[0x3c] = 1;   // e_shnum
  return image;
}

mode_t modeOf(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// A runtime image as jlink makes one, small: an executable, a module image
// of more than two chunks, an empty file, a legal notice that links to
// java.base's copy; then the program that carries it as its region,
// between an ELF image and an archive.
class runtimeExtraction : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string image = dir / "image";
    for (const char* sub : {"", "/bin", "/lib", "/lib/server", "/conf",
                            "/legal", "/legal/java.base", "/legal/java.sql"})
      mkdir((image + sub).c_str(), 0755);
    writeFile(image + "/bin/java", "#!/bin/sh\necho java\n", 0755);
    modules.resize((5u << 20) / 2);
    uint32_t seed = 12345;
    for (size_t i = 0; i < modules.size(); i++) {
      seed = seed * 1103515245 + 12345;
      // Compressible, but not all alike.
      modules[i] = (char)((seed >> 16) % 7 + 'a');
    }
    writeFile(image + "/lib/modules", modules);
    writeFile(image + "/lib/server/libjvm.so", "not really a library");
    writeFile(image + "/conf/empty", "");
    writeFile(image + "/legal/java.base/LICENSE", "the license\n", 0444);
    symlink("../java.base/LICENSE",
            (image + "/legal/java.sql/LICENSE").c_str());
    writeRuntimeRegion(image, 17, dir / "runtime.region");
    region = readFile(dir / "runtime.region");
    program = dir / "app";
    writeProgram(region);
    cache = dir / "cache/app-1234";
    mkdir((dir / "cache").c_str(), 0700);
  }

  void writeProgram(const std::string& bytes) {
    unlink(program.c_str());
    writeFile(program, smallElfImage() + bytes + "PK\5\6 the archive", 0755);
  }

  runtimeRegion found() {
    runtimeRegion r;
    EXPECT_TRUE(readCarriedRuntime(program.c_str(), &r));
    return r;
  }

  extractedRuntime extract() {
    runtimeRegion r = found();
    extractedRuntime made;
    std::string message = thrownMessage(
        [&] { made = provideExtractedRuntime(program.c_str(), r, cache); });
    EXPECT_EQ("<nothing thrown>", message);
    return made;
  }

  // The extraction at `home` holds the image's files, with their modes.
  void expectWhole(const std::string& home) {
    EXPECT_EQ(modules, readFile(home + "/lib/modules"));
    EXPECT_EQ("#!/bin/sh\necho java\n", readFile(home + "/bin/java"));
    EXPECT_EQ(0100700u, modeOf(home + "/bin/java"));
    EXPECT_EQ(0100600u, modeOf(home + "/lib/server/libjvm.so"));
    EXPECT_EQ(0100600u, modeOf(home + "/legal/java.base/LICENSE"));
    EXPECT_EQ(040700u, modeOf(home + "/lib/server"));
    EXPECT_EQ("", readFile(home + "/conf/empty"));
    // The link is a file of its own: extraction makes no links.
    EXPECT_EQ(0100600u, modeOf(home + "/legal/java.sql/LICENSE"));
    EXPECT_EQ("the license\n", readFile(home + "/legal/java.sql/LICENSE"));
  }

  scratchDirectory dir;
  std::string modules;
  std::string region;
  std::string program;
  std::string cache;
};

}  // namespace

// The launcher finds the region right where its ELF image ends.
TEST_F(runtimeExtraction, theRegionIsFoundWhereTheImageEnds) {
  runtimeRegion r = found();
  EXPECT_EQ(17, r.version);
  EXPECT_EQ(128u, r.start);
  EXPECT_EQ(region.size(), r.length);
}

TEST_F(runtimeExtraction, isExtractedOnceThenOnlyChecked) {
  extractedRuntime first = extract();
  EXPECT_TRUE(first.madeNow);
  EXPECT_EQ("extracted", first.note);
  EXPECT_EQ(cache + "/" + extractedRuntimeName(found()), first.home);
  expectWhole(first.home);
  // Only the runtime is there: no temporary directory is left.
  EXPECT_EQ(std::vector<std::string>{extractedRuntimeName(found())},
            directoryEntries(cache));
  EXPECT_EQ(040700u, modeOf(cache));

  extractedRuntime second = extract();
  EXPECT_FALSE(second.madeNow);
  EXPECT_EQ("in place", second.note);
  EXPECT_EQ(first.home, second.home);
}

// What a killed launch, a cleaner or a user may leave: each is found, and
// the runtime is extracted again.
TEST_F(runtimeExtraction, aDamagedExtractionIsRedone) {
  struct {
    const char* name;
    std::function<void(const std::string& home)> damage;
    std::string reason;
  } cases[] = {
      {"a file deleted",
       [](const std::string& home) { unlink((home + "/lib/modules").c_str()); },
       "'lib/modules' is missing"},
      {"a file cut short",
       [](const std::string& home) {
         truncate((home + "/bin/java").c_str(), 3);
       },
       "'bin/java' was changed"},
      {"no check file: never finished",
       [](const std::string& home) { unlink((home + "/.complete").c_str()); },
       "it has no check file: it was never finished"},
      {"a file that others may write",
       [](const std::string& home) {
         chmod((home + "/lib/server/libjvm.so").c_str(), 0666);
       },
       "'lib/server/libjvm.so' is writable by other users"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string home = extract().home;
    c.damage(home);
    extractedRuntime again = extract();
    EXPECT_TRUE(again.madeNow);
    EXPECT_EQ("extracted again (" + c.reason + ")", again.note);
    expectWhole(home);
  }
}

// The runtimes of earlier versions of the program and the temporary
// directories of launches that ended go when a runtime is extracted; a
// temporary directory that a launch still holds, and the start-up cache's
// files, stay.
TEST_F(runtimeExtraction, extractionRemovesEarlierRuntimesAndAbandonedWork) {
  mkdir(cache.c_str(), 0700);
  std::string old = cache + "/runtime-0123456789abcdef";
  mkdir(old.c_str(), 0700);
  writeFile(old + "/release", "JAVA_VERSION=\"11\"\n");
  std::string abandoned =
      cache + "/" + extractedRuntimeName(found()) + ".a1b2c3";
  mkdir(abandoned.c_str(), 0700);
  std::string held = cache + "/" + extractedRuntimeName(found()) + ".d4e5f6";
  mkdir(held.c_str(), 0700);
  int holder = open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(0, flock(holder, LOCK_EX));
  writeFile(cache + "/0123abcd.jsa", "start-up cache");

  EXPECT_TRUE(extract().madeNow);
  std::vector<std::string> expected = {
      "0123abcd.jsa", extractedRuntimeName(found()),
      extractedRuntimeName(found()) + ".d4e5f6"};
  EXPECT_EQ(expected, directoryEntries(cache));
  close(holder);
}

// Damaged bytes in the program are found before anything is used, and
// nothing of the attempt stays.
TEST_F(runtimeExtraction, aDamagedRegionIsRefused) {
  runtimeRegion r = found();
  struct {
    const char* name;
    size_t at;            // the byte of the region that is changed
    std::string message;  // the start of what is thrown
  } cases[] = {
      {"the header", 20,
       "The Java runtime inside '" + program +
           "' is damaged: its header fails its CRC check"},
      {"the index", (size_t)r.indexOffset + 3,
       "The Java runtime inside '" + program +
           "' is damaged: its index fails its CRC check"},
      {"a chunk's data", 64 + 1000,
       "The Java runtime inside '" + program + "' is damaged: '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = region;
    damaged[c.at] ^= 0x55;
    writeProgram(damaged);
    std::string message = thrownMessage([&] {
      runtimeRegion read;
      readCarriedRuntime(program.c_str(), &read);
      provideExtractedRuntime(program.c_str(), read, cache);
    });
    EXPECT_EQ(0u, message.find(c.message)) << message;
    EXPECT_FALSE(fileExists(cache))
        << "left: " << directoryEntries(cache).size();
  }
}

// What lies in the cache is handed to Java: a cache directory that others
// can write is refused, and nothing is extracted into it.
TEST_F(runtimeExtraction, anUntrustedCacheIsRefused) {
  chmod((dir / "cache").c_str(), 0777);
  runtimeRegion r = found();
  std::string message = thrownMessage(
      [&] { provideExtractedRuntime(program.c_str(), r, cache); });
  EXPECT_EQ(0u, message.find("Unable to use the Java runtime inside '" +
                             program + "': "))
      << message;
  EXPECT_NE(std::string::npos, message.find("writable by other users"))
      << message;
  EXPECT_FALSE(fileExists(cache));
}

TEST_F(runtimeExtraction, aFileWithoutRegionCarriesNone) {
  writeFile(dir / "plain", smallElfImage() + "PK\5\6 the archive", 0755);
  runtimeRegion r;
  EXPECT_FALSE(readCarriedRuntime((dir / "plain").c_str(), &r));
  writeFile(dir / "script", "#!/bin/sh\n", 0755);
  EXPECT_FALSE(readCarriedRuntime((dir / "script").c_str(), &r));
}

// The record of what the runtime needs is read from the program without
// extracting anything; a runtime packed without one has none to read.
TEST_F(runtimeExtraction, theRecordOfNeedsIsReadBeforeExtracting) {
  systemNeeds needs;
  EXPECT_FALSE(readCarriedSystemNeeds(program.c_str(), found(), &needs));

  systemNeeds written;
  written.architecture = "x86-64";
  written.interpreter = "/lib64/ld-linux-x86-64.so.2";
  written.glibc = "2.34";
  written.systemLibraries = {"libz.so.1"};
  written.glibcOf = {{"2.34", "bin/java"}};
  writeRuntimeRegion(dir / "image", 17, dir / "recorded.region",
                     formatSystemNeeds(written));
  writeProgram(readFile(dir / "recorded.region"));
  ASSERT_TRUE(readCarriedSystemNeeds(program.c_str(), found(), &needs));
  EXPECT_EQ(formatSystemNeeds(written), formatSystemNeeds(needs));
  EXPECT_EQ(std::vector<std::string>{}, directoryEntries(dir / "cache"));

  // An image that holds a file of the record's name cannot get one.
  writeFile(dir / "image/system-needs", "architecture x86-64\n");
  EXPECT_EQ(
      "the runtime image holds 'system-needs', the name of the record "
      "of its needs",
      thrownMessage([&] {
        writeRuntimeRegion(dir / "image", 17, dir / "twice.region",
                           formatSystemNeeds(written));
      }));
}
