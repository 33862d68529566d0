// The Mac variants of the path services.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/pathServicesChecks.h"
#include "tests/support/testSupport.h"
#include "util/pathServices.h"
#include "util/stringArray.h"
#include "util/strings.h"

// Mac's testFile opens the path for reading. A dangling link and "file/below", a path through a
// regular file, therefore count as absent. An empty file still opens, and a link to a file counts
// as the file.
TEST(pathServicesMac, testFileMeansReadable) {
  scratchDirectory scratch;
  writeFile(scratch / "file", "x");
  writeFile(scratch / "empty", "");
  ASSERT_EQ(0, symlink("file", (scratch / "goodLink").c_str()));
  ASSERT_EQ(0, symlink("gone", (scratch / "danglingLink").c_str()));
  struct testCase {
    std::string path;
    int expected;
  };
  const testCase cases[] = {
      {scratch / "file", 1},
      {scratch / "empty", 1},
      {scratch / "goodLink", 1},
      {scratch / "missing", 0},
      {scratch / "danglingLink", 0},
      {scratch / "file/below", 0},
      {"", 0},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.expected, testFile(c.path.c_str()));
  }
}

TEST(pathServicesMac, testFileCountsAnUnreadableFileAsAbsent) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  scratchDirectory scratch;
  // Mode 0200 lets the owner write but not read, so the file exists yet testFile answers 0.
  writeFile(scratch / "locked", "x", 0200);
  EXPECT_EQ(0, testFile((scratch / "locked").c_str()));
}

TEST(pathServicesMac, testFileLeavesNoDescriptorOpen) {
  scratchDirectory scratch;
  writeFile(scratch / "file", "x");
  // dup returns the lowest free descriptor, so a descriptor left open by any of the ten calls
  // would change that number.
  int before = dup(0);
  ASSERT_GE(before, 0);
  close(before);
  for (int i = 0; i < 10; i++) testFile((scratch / "file").c_str());
  int after = dup(0);
  close(after);
  EXPECT_EQ(before, after);
}

// 4 matches the four X's of the Mac template in writeTempFile.
TEST(pathServicesMac, writeTempFileUsesTheFourLetterTemplate) {
  expectTempFilesWritten(4);
}
