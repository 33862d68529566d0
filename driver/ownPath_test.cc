/*
 * Tests the own-path choice with scratch files and links. It also tests createOwnPath against this
 * test program itself, whose path comes from /proc/self/exe.
 */
#include "driver/ownPath.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/testSupport.h"
#include "util/strings.h"

namespace {

// Each case gets fresh owned copies, since chooseOwnPath takes both strings and frees the one it
// does not return; null stays null.
char* copyOrNull(const char* s) { return s ? createStringCopy(s) : nullptr; }

std::string text(const char* s) { return s ? s : "<none>"; }

TEST(chooseOwnPath, takesArgumentZeroOnlyWhenItNamesTheRunningFile) {
  scratchDirectory scratch;
  const std::string app = scratch / "app";
  const std::string other = scratch / "other";
  const std::string symbolicLink = scratch / "link";
  const std::string hardLink = scratch / "hardLink";
  const std::string gone = scratch / "gone";
  const std::string missing = scratch / "missing";
  writeFile(app, "running");
  writeFile(other, "another program");
  writeFile(gone, "replaced since it started");
  ASSERT_EQ(0, symlink("app", symbolicLink.c_str()));
  ASSERT_EQ(0, link(app.c_str(), hardLink.c_str()));
  // "removed" is the identity of a file that is unlinked next, so no path names it any more, as
  // for a running file that was replaced.
  struct stat running, removed;
  ASSERT_EQ(0, stat(app.c_str(), &running));
  ASSERT_EQ(0, stat(gone.c_str(), &removed));
  ASSERT_EQ(0, unlink(gone.c_str()));
  // A path with " (deleted)" appended, which names no existing file, so it fails the device and
  // inode check.
  const std::string stale = gone + " (deleted)";

  struct testCase {
    const char* name;
    const char* fromArgument;
    const char* fromSystem;
    const struct stat& identity;
    const char* expected;
  };
  // In "argument 0 names another program", the inode of other differs from running while app's
  // matches, so app wins. In the replaced cases neither path matches "removed", so argument 0's
  // path, or null, comes back.
  const testCase cases[] = {
      {"argument 0 names the running file", app.c_str(), app.c_str(), running,
       app.c_str()},
      {"through a symbolic link, which is kept", symbolicLink.c_str(),
       app.c_str(), running, symbolicLink.c_str()},
      {"through a hard link: the same file", hardLink.c_str(), app.c_str(),
       running, hardLink.c_str()},
      {"argument 0 names another program", other.c_str(), app.c_str(), running,
       app.c_str()},
      {"argument 0 names nothing that exists", missing.c_str(), app.c_str(),
       running, app.c_str()},
      {"argument 0 gives no path", nullptr, app.c_str(), running, app.c_str()},
      {"the system cannot tell", other.c_str(), nullptr, running,
       other.c_str()},
      {"neither can tell", nullptr, nullptr, running, nullptr},
      {"the running file was replaced", app.c_str(), stale.c_str(), removed,
       app.c_str()},
      {"replaced, and argument 0 gives no path", nullptr, stale.c_str(),
       removed, nullptr},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.name);
    ownedString chosen(chooseOwnPath(copyOrNull(c.fromArgument),
                                     copyOrNull(c.fromSystem), c.identity));
    EXPECT_EQ(text(c.expected), text(chosen.get()));
  }
}

TEST(createOwnPath, fallsBackToTheRunningProgramWhenArgumentZeroMisleads) {
  // The resolved path of this test binary, which createOwnPath must return when argument 0 does
  // not name it.
  char* self = realpath("/proc/self/exe", nullptr);
  ASSERT_NE(nullptr, self);
  const std::string expected = self;
  free(self);
  // Neither an empty name nor one that PATH does not hold names this
  // program; /bin/sh names another one.
  for (const char* argument0 : {"", "no-such-program-anywhere", "/bin/sh"}) {
    SCOPED_TRACE(argument0);
    ownedString own(createOwnPath(argument0));
    EXPECT_EQ(expected, text(own.get()));
  }
}

}  // namespace
