/*
 * Checks explainLoadFailure against the real dlerror text and against fixed loader messages.
 */
#include "runtime/loadFailure.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

// The loader's own messages, as dlerror and a program's loader give them.
TEST(explainLoadFailure, tellsWhatTheSystemLacks) {
  // A real failed dlopen, so the parsing is held to this system's own dlerror wording.
  ASSERT_EQ(nullptr, dlopen("libnowhere-at-all.so.3", RTLD_NOW));
  EXPECT_EQ("it needs libnowhere-at-all.so.3, which this system lacks",
            explainLoadFailure(dlerror()));
  struct errorCase {
    const char* error;
    const char* explained;
  };
  // The last two cases name neither a library nor a glibc version and must give "".
  const errorCase cases[] = {
      {"/opt/rt/bin/java: error while loading shared libraries: libz.so.1: "
       "cannot open shared object file: No such file or directory",
       "it needs libz.so.1, which this system lacks"},
      {"/lib/x86_64-linux-gnu/libc.so.6: version `GLIBC_2.34' not found "
       "(required by /opt/rt/lib/server/libjvm.so)",
       "it needs glibc 2.34 or later, which this system lacks"},
      {"/opt/rt/lib/server/libjvm.so: invalid ELF header", ""},
      {"", ""},
  };
  for (const errorCase& c : cases)
    EXPECT_EQ(c.explained, explainLoadFailure(c.error)) << c.error;
}
