// The Mac variant of the running-executable lookup, and the contract of the
// loader function that it reads (on other systems, its stand-in).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "tests/support/runningExecutableChecks.h"
#include "util/loaderExecutablePath.h"
#include "util/runningExecutable.h"

TEST(runningExecutableMac, namesThisTestProgram) { expectNamesThisProgram(); }

TEST(loaderExecutablePath, reportsTheSizeItNeedsUntilThePathFits) {
  uint32_t size = 0;
  ASSERT_EQ(-1, loaderExecutablePath(nullptr, &size));
  ASSERT_GT(size, 1u);
  const uint32_t needed = size;

  std::string shortBuffer(needed - 1, '#');
  size = needed - 1;
  EXPECT_EQ(-1, loaderExecutablePath(&shortBuffer[0], &size));
  EXPECT_EQ(needed, size);

  std::string buffer(needed + 10, '#');
  size = needed + 10;
  ASSERT_EQ(0, loaderExecutablePath(&buffer[0], &size));
  EXPECT_EQ('\0', buffer[needed - 1]);
  char* resolved = realpath(buffer.c_str(), nullptr);
  ASSERT_NE(nullptr, resolved);
  struct stat named, self;
  EXPECT_EQ(0, stat(resolved, &named));
  free(resolved);
  ASSERT_EQ(0, stat(program_invocation_name, &self));
  EXPECT_EQ(self.st_ino, named.st_ino);
}
