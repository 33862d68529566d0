// The Unix variant of the running-executable lookup.
#include <gtest/gtest.h>

#include "util/runningExecutableChecks.h"

TEST(runningExecutableUnix, namesThisTestProgram) { expectNamesThisProgram(); }
