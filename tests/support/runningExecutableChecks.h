// A check shared by the tests of the Unix and the Mac running-executable
// lookups, which are linked into different test programs.
#ifndef LAUNCHER_TESTS_SUPPORT_RUNNINGEXECUTABLECHECKS_H
#define LAUNCHER_TESTS_SUPPORT_RUNNINGEXECUTABLECHECKS_H

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "util/runningExecutable.h"
#include "util/strings.h"

// The lookup finds the test program itself, which the test runner started
// under the path in program_invocation_name, and fills in its identity.
inline void expectNamesThisProgram() {
  struct stat identity, self;
  ownedString path(createRunningExecutablePath(&identity));
  ASSERT_NE(nullptr, path.get());
  EXPECT_EQ('/', path[0]) << path.get();
  ASSERT_EQ(0, stat(program_invocation_name, &self));
  EXPECT_EQ(self.st_dev, identity.st_dev);
  EXPECT_EQ(self.st_ino, identity.st_ino);
  struct stat named;
  ASSERT_EQ(0, stat(path.get(), &named)) << path.get();
  EXPECT_EQ(self.st_ino, named.st_ino);
}

#endif
