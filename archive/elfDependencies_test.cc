#include "archive/elfDependencies.h"

#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/testSupport.h"

namespace {

const char kLibc[] = "/lib/x86_64-linux-gnu/libc.so.6";
const char kJava[] = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";

bool holds(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// The C library this test runs on defines its own version as the highest
// of its GLIBC_ versions: what the launchers read of a system's C library.
TEST(elfDependencies, readsTheVersionsTheCLibraryDefines) {
  if (!fileExists(kLibc)) GTEST_SKIP() << kLibc << " is not here";
  elfDependencies libc;
  ASSERT_TRUE(readElfDependencies(kLibc, &libc));
  EXPECT_EQ("x86-64", libc.machine);
  EXPECT_EQ("libc.so.6", libc.soname);
  EXPECT_TRUE(holds(libc.versionDefinitions, "GLIBC_2.2.5"));
  EXPECT_TRUE(holds(libc.versionDefinitions, "GLIBC_PRIVATE"));
  EXPECT_EQ(gnu_get_libc_version(),
            highestVersion(libc.versionDefinitions, "GLIBC_"));
}

// A JDK's launcher names its interpreter, its libraries and the versions it
// needs of each, as the dynamic loader sees them.
TEST(elfDependencies, readsWhatAProgramNeeds) {
  if (!fileExists(kJava)) GTEST_SKIP() << kJava << " is not here";
  elfDependencies java;
  ASSERT_TRUE(readElfDependencies(kJava, &java));
  EXPECT_TRUE(java.dynamic);
  EXPECT_EQ("/lib64/ld-linux-x86-64.so.2", java.interpreter);
  EXPECT_TRUE(holds(java.needed, "libc.so.6"));
  EXPECT_TRUE(holds(java.needed, "libjli.so"));
  EXPECT_TRUE(holds(java.runPaths, "$ORIGIN/../lib")) << java.runPaths.size();
  bool glibcNeeded = false;
  for (const elfVersionNeed& need : java.versionNeeds)
    if (need.library == "libc.so.6")
      glibcNeeded = !highestVersion(need.versions, "GLIBC_").empty();
  EXPECT_TRUE(glibcNeeded);
}

TEST(elfDependencies, tellsOtherFilesAndDamage) {
  scratchDirectory scratch;
  writeFile(scratch / "text", "not an ELF file at all\n");
  elfDependencies read;
  EXPECT_FALSE(readElfDependencies(scratch / "text", &read));
  if (!fileExists(kJava)) GTEST_SKIP() << kJava << " is not here";
  // Cut after the program headers: the dynamic section is gone.
  writeFile(scratch / "cut", readFile(kJava).substr(0, 600));
  EXPECT_PRED2(contains, thrownMessage([&] {
                 readElfDependencies(scratch / "cut", &read);
               }),
               "is a damaged ELF file: a segment lies outside the file");
}

TEST(elfDependencies, namesTheLoadersStandardDirectories) {
  EXPECT_EQ((std::vector<std::string>{"/lib/x86_64-linux-gnu",
                                      "/usr/lib/x86_64-linux-gnu", "/lib64",
                                      "/usr/lib64", "/lib", "/usr/lib"}),
            standardLibraryDirectories("x86-64"));
  EXPECT_EQ(
      (std::vector<std::string>{"/lib64", "/usr/lib64", "/lib", "/usr/lib"}),
      standardLibraryDirectories("machine 4242"));
}

TEST(elfDependencies, picksTheHighestVersionAsNumbers) {
  EXPECT_EQ("2.34", highestVersion({"GLIBC_2.2.5", "GLIBC_2.34", "GLIBC_2.4",
                                    "GLIBC_PRIVATE", "GLIBCXX_3.4.30"},
                                   "GLIBC_"));
  EXPECT_EQ("", highestVersion({"GLIBC_PRIVATE", "GCC_3.0"}, "GLIBC_"));
}
