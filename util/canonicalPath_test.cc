/*
 * Tests createCanonicalPath in three ways. A scratch tree of links, dots and deep directories
 * checks resolution. Relative paths are resolved from a changed working directory. Paths that
 * cannot resolve must give null with errno set to the reason.
 */
#include "util/canonicalPath.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/testSupport.h"
#include "util/strings.h"

TEST(canonicalPath, resolvesLinksDotsAndRepeatedSlashes) {
  scratchDirectory scratch;
  ASSERT_EQ(0, mkdir((scratch / "real").c_str(), 0700));
  writeFile(scratch / "real/app", "");
  ASSERT_EQ(0, symlink("real", (scratch / "link").c_str()));
  // Resolves through two links: chained to link/app, then link to real/app.
  ASSERT_EQ(0, symlink("link/app", (scratch / "chained").c_str()));
  // Longer than the 1024 bytes a fixed buffer would once have held.
  std::string deep = scratch / "real";
  // Each step adds 101 bytes and makes the directory, since realpath needs every component to
  // exist, so the path ends just past 2000 bytes.
  while (deep.size() < 2000) {
    deep += "/" + std::string(100, 'd');
    ASSERT_EQ(0, mkdir(deep.c_str(), 0700));
  }
  struct {
    std::string path;
    std::string canonical;
  } cases[] = {
      {scratch / "link/app", scratch / "real/app"},
      {scratch / "chained", scratch / "real/app"},
      {scratch / "real/./../link//app", scratch / "real/app"},
      {scratch / "link/", scratch / "real"},
      {"/", "/"},
      {deep + "/.", deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ownedString resolved(createCanonicalPath(c.path.c_str()));
    ASSERT_NE(nullptr, resolved.get());
    EXPECT_EQ(c.canonical, resolved.get());
  }
}

TEST(canonicalPath, relativePathsStartAtTheWorkingDirectory) {
  scratchDirectory scratch;
  writeFile(scratch / "app", "");
  // The working directory is restored before the results are checked, so a failed expectation does
  // not leave later tests in the scratch directory.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(0, chdir(scratch.path().c_str()));
  ownedString here(createCanonicalPath("."));
  ownedString app(createCanonicalPath("app"));
  ASSERT_EQ(0, chdir(previous));
  free(previous);
  EXPECT_STREQ(scratch.path().c_str(), here.get());
  EXPECT_STREQ((scratch / "app").c_str(), app.get());
}

TEST(canonicalPath, unresolvablePathsGiveNullAndTheReason) {
  scratchDirectory scratch;
  writeFile(scratch / "file", "");
  // A link that names itself never resolves, which gives ELOOP.
  ASSERT_EQ(0, symlink("loop", (scratch / "loop").c_str()));
  struct {
    std::string path;
    int error;
  } cases[] = {
      {scratch / "missing", ENOENT},
      {scratch / "file/below", ENOTDIR},
      {scratch / "loop", ELOOP},
      {"", ENOENT},
      {"/" + std::string(5000, 'x'), ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    // The trace is cut to 100 characters so the 5000-byte path does not flood the output.
    SCOPED_TRACE(c.path.substr(0, 100));
    // errno is cleared first, so a value left from an earlier call cannot pass the check.
    errno = 0;
    EXPECT_EQ(nullptr, createCanonicalPath(c.path.c_str()));
    EXPECT_EQ(c.error, errno);
  }
}
