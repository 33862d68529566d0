// The Unix variant of the running-executable lookup.
#include <gtest/gtest.h>

#include "tests/support/runningExecutableChecks.h"

TEST(runningExecutableUnix, namesThisTestProgram) { expectNamesThisProgram(); }
