/*
 * Tests that readCarriedDirectives takes a packed file's directives from its ZIP archive comment,
 * and that createShowText's "runs on" line joins the launcher image's needs with what a carried
 * runtime records. Each test builds its files in a scratch directory: the first crafts raw
 * end-of-archive records by hand, the second packs the real launcher binary, with or without a
 * runtime region, through packExecutable.
 */
#include "pack/show.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "carried/runtimeImage.h"
#include "carried/systemNeeds.h"
#include "tests/support/testSupport.h"
#include "tests/support/zipCrafting.h"

TEST(readCarriedDirectives, readsTheCommentAsTheLauncherDoes) {
  scratchDirectory dir;
  // A 22-byte end-of-central-directory record: the signature, then 18 zero bytes, so its trailing
  // comment length is zero.
  std::string emptyArchive = "PK\x05\x06" + std::string(18, '\0');
  // Keeps the record's first 20 bytes and sets the comment length to 14 little-endian, followed by
  // 14 comment bytes; the expected result stops at the NUL byte.
  writeFile(dir / "packed", "image" + emptyArchive.substr(0, 20) +
                                std::string("\x0e\x00", 2) +
                                std::string("mainclass a\n\0b", 14));
  EXPECT_EQ("mainclass a\n", readCarriedDirectives((dir / "packed").c_str()));

  writeFile(dir / "bare", "image" + emptyArchive);
  EXPECT_EQ(
      "'" + dir / "bare" +
          "' carries no directives: its archive comment is empty",
      thrownMessage([&] { readCarriedDirectives((dir / "bare").c_str()); }));
  // Ten bytes, fewer than the 22 that an end record needs.
  writeFile(dir / "tiny", "#!/bin/sh\n");
  EXPECT_EQ(
      "'" + dir / "tiny" +
          "' carries no directives: it is too small to hold an archive",
      thrownMessage([&] { readCarriedDirectives((dir / "tiny").c_str()); }));
  // Large enough for a record, but it holds no end-record signature.
  writeFile(dir / "program", std::string(100, 'x'));
  EXPECT_EQ(
      "'" + dir / "program" +
          "' carries no directives: no archive comment ends it",
      thrownMessage([&] { readCarriedDirectives((dir / "program").c_str()); }));
}

// The line of what a packed file needs of a system: the static launcher's
// image alone needs no C library; a runtime's record adds its own needs;
// a runtime packed without one is said to record nothing. Real regions,
// written from a small image, carried after the real launcher image.
TEST(createShowText, saysWhatTheProgramNeedsOfASystem) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build's launcher-unix is a dynamic program, "
                  "whose own needs join the line";
#endif
  scratchDirectory dir;
  for (const char* sub : {"/image", "/image/bin"})
    mkdir((dir.path() + sub).c_str(), 0755);
  writeFile(dir / "image/bin/java", "#!/bin/sh\n", 0755);
  writeFile(dir / "app.jar", craftZip({{"a.txt", "a"}}));
  systemNeeds needs;
  needs.architecture = "x86-64";
  needs.glibc = "2.34";
  needs.systemLibraries = {"libz.so.1"};
  struct fileCase {
    const char* label;
    bool runtime;
    std::string record;
    std::string line;
  };
  // The static launcher needs no C library, so only a runtime's record can raise the floor and add
  // system libraries.
  const fileCase cases[] = {
      {"no runtime", false, "", "# runs on x86-64 Linux with any C library\n"},
      {"a runtime without a record", true, "",
       "# runs on x86-64 Linux with any C library (of the launcher alone: "
       "the Java runtime it carries records nothing of its needs)\n"},
      {"a runtime with its record", true, formatSystemNeeds(needs),
       "# runs on x86-64 Linux with glibc 2.34 or later; needs from the "
       "system: libz.so.1\n"},
  };
  for (const fileCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string region = dir / "runtime.region";
    // Cleared for each case so that no region written by an earlier case is left behind.
    unlink(region.c_str());
    std::string launcher = dir / "launcher";
    // Rewritten for each case, so a runtime appended by an earlier case does not carry over.
    writeFile(launcher, readFile(LAUNCHER_UNIX));
    if (c.runtime) {
      writeRuntimeRegion(dir / "image", 17, region, c.record);
      writeFile(launcher, readFile(LAUNCHER_UNIX) + readFile(region));
    }
    std::string packed = dir / "packed";
    unlink(packed.c_str());
    packExecutable(launcher, dir / "app.jar", "mainclass a\n", packed);
    std::string text = createShowText(packed.c_str());
    EXPECT_TRUE(contains(text, c.line)) << text;
    // The runtime line appears exactly when a region was appended to the launcher.
    EXPECT_EQ(c.runtime, contains(text, "# carries a Java runtime: ")) << text;
  }
}
