/*
 * Checks that formatSystemNeeds' text parses back into the same record, and that parseSystemNeeds
 * reports the first damaged line by number, or a missing architecture.
 */
#include "carried/systemNeeds.h"

#include <gtest/gtest.h>

TEST(systemNeeds, formatsAndParsesBack) {
  systemNeeds needs;
  needs.architecture = "x86-64";
  needs.interpreter = "/lib64/ld-linux-x86-64.so.2";
  needs.glibc = "2.34";
  // Given out of byte order, so the expected text also shows the sort: libX11 comes before libz.
  needs.systemLibraries = {"libz.so.1", "libX11.so.6"};
  // A file name with a space checks that everything after the version is kept as the name.
  needs.glibcOf = {{"2.34", "lib/server/libjvm.so"}, {"2.17", "bin/my java"}};
  // One library without versions and one with two, covering both shapes of the line.
  needs.startLibraries = {{"libgcc_s.so.1", {}},
                          {"libz.so.1", {"ZLIB_1.2.0", "ZLIB_1.2.9"}}};
  std::string text = formatSystemNeeds(needs);
  EXPECT_EQ(
      "architecture x86-64\ninterpreter /lib64/ld-linux-x86-64.so.2\n"
      "glibc 2.34\nsystem-library libX11.so.6\nsystem-library libz.so.1\n"
      "glibc-of 2.34 lib/server/libjvm.so\nglibc-of 2.17 bin/my java\n"
      "start-library libgcc_s.so.1\n"
      "start-library libz.so.1 ZLIB_1.2.0 ZLIB_1.2.9\n",
      text);
  systemNeeds read;
  // The appended line has a key the parser does not know; it must be skipped, not refused.
  ASSERT_EQ("", parseSystemNeeds(text + "later-key something\n", &read));
  EXPECT_EQ("x86-64", read.architecture);
  EXPECT_EQ("/lib64/ld-linux-x86-64.so.2", read.interpreter);
  EXPECT_EQ("2.34", read.glibc);
  EXPECT_EQ((std::vector<std::string>{"libX11.so.6", "libz.so.1"}),
            read.systemLibraries);
  ASSERT_EQ(2u, read.glibcOf.size());
  // The glibc-of entries keep the order they were written in, so index 1 is the second file.
  EXPECT_EQ("2.17", read.glibcOf[1].glibc);
  EXPECT_EQ("bin/my java", read.glibcOf[1].file);
  ASSERT_EQ(2u, read.startLibraries.size());
  EXPECT_EQ("libgcc_s.so.1", read.startLibraries[0].soname);
  EXPECT_TRUE(read.startLibraries[0].versions.empty());
  EXPECT_EQ("libz.so.1", read.startLibraries[1].soname);
  EXPECT_EQ((std::vector<std::string>{"ZLIB_1.2.0", "ZLIB_1.2.9"}),
            read.startLibraries[1].versions);
}

TEST(systemNeeds, refusesDamagedRecords) {
  struct {
    const char* text;
    const char* damage;
  } cases[] = {
      {"", "it names no architecture"},
      {"glibc 2.17\n", "it names no architecture"},
      {"architecture\n", "line 1: no value"},
      {"architecture x86-64\ninterpreter lib/ld.so\n",
       "line 2: an interpreter that is no path"},
      {"architecture x86-64\nglibc 2.3x\n",
       "line 2: a C library version that is no version"},
      {"architecture x86-64\nsystem-library ../libz.so\n",
       "line 2: a library name with a '/'"},
      {"architecture x86-64\nglibc-of 2.34\n",
       "line 2: no C library version and file"},
      {"architecture x86-64\nglibc-of lib/libjava.so 2.34\n",
       "line 2: no C library version and file"},
      {"architecture x86-64\nstart-library /lib/libz.so.1 ZLIB_1.2.0\n",
       "line 2: a library name with a '/'"},
  };
  for (const auto& c : cases) {
    systemNeeds needs;
    EXPECT_EQ(c.damage, parseSystemNeeds(c.text, &needs)) << c.text;
  }
}
