// The Unix variants of the path services.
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

// testFile only reads the status, so a file with mode 0, a directory (with or without a trailing
// "/") and "/" count as present. stat follows links, so the dangling link fails. "file/below"
// fails because a regular file holds no entries.
TEST(pathServicesUnix, testFileAcceptsAnyExistingEntry) {
  scratchDirectory scratch;
  writeFile(scratch / "file", "x");
  writeFile(scratch / "locked", "x", 0);
  ASSERT_EQ(0, mkdir((scratch / "dir").c_str(), 0700));
  ASSERT_EQ(0, symlink("file", (scratch / "goodLink").c_str()));
  ASSERT_EQ(0, symlink("gone", (scratch / "danglingLink").c_str()));
  struct testCase {
    std::string path;
    int expected;
  };
  const testCase cases[] = {
      {scratch / "file", 1},       {scratch / "locked", 1},
      {scratch / "dir", 1},        {scratch / "dir/", 1},
      {scratch / "goodLink", 1},   {"/", 1},
      {scratch / "missing", 0},    {scratch / "danglingLink", 0},
      {scratch / "file/below", 0}, {"", 0},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.expected, testFile(c.path.c_str()));
  }
}

// createExePath takes whatever testFile accepts, and here that includes a directory.
TEST(pathServicesUnix, createExePathTakesADirectoryOfThatName) {
  scratchDirectory scratch;
  ASSERT_EQ(0, mkdir((scratch / "java").c_str(), 0700));
  // Copied, since a later setenv may overwrite the text that getenv pointed to. PATH is put back
  // right after the call, before anything is checked.
  const char* saved = getenv("PATH");
  std::string savedPath = saved ? saved : "";
  setenv("PATH", scratch.path().c_str(), 1);
  char* found = createExePath("java");
  if (saved) {
    setenv("PATH", savedPath.c_str(), 1);
  } else {
    unsetenv("PATH");
  }
  ownedString holder(found);
  EXPECT_STREQ((scratch / "java").c_str(), found);
}

TEST(pathServicesUnix, writeTempFileMakesAPrivateFileUnderTmp) {
  // 6 matches the six X's that the Unix template in writeTempFile hands to mkostemp.
  expectTempFilesWritten(6);
}
