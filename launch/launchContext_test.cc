/*
 * Tests launchContext: it keeps its own copy of the launcher's path and borrows the argument
 * vector, resolves the own path through links and "." or ".." parts, and falls back to the path as
 * given. The last test registers temporary files and checks that deleteTempFiles removes and
 * forgets them, and that the destructor deletes the rest.
 */
#include "launch/launchContext.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/testSupport.h"
#include "util/strings.h"

namespace {

typedef std::vector<std::string> strings;

// An argument vector for argc 0: only the null entry the constructor requires after the arguments.
char* noArguments[1] = {nullptr};

}  // namespace

TEST(launchContext, keepsTheOwnPathAndTheArgumentVector) {
  std::string own = "/opt/app/bin/app";
  char first[] = "app", second[] = "+DEBUG";
  char* argv[] = {first, second, nullptr};
  launchContext launch(own.c_str(), 2, argv);
  // The caller's string is overwritten to show the context reads only its own copy.
  own.assign(own.size(), 'z');  // the context keeps its own copy
  EXPECT_STREQ("/opt/app/bin/app", launch.getOwnPath());
  EXPECT_EQ(2, launch.getArgc());
  EXPECT_EQ(argv, launch.getArgv());
}

TEST(launchContext, resolvesTheOwnPath) {
  scratchDirectory scratch;
  ASSERT_EQ(0, mkdir((scratch / "bin").c_str(), 0755));
  writeFile(scratch / "bin/launcher", "", 0755);
  ASSERT_EQ(0, symlink((scratch / "bin/launcher").c_str(),
                       (scratch / "app").c_str()));
  // A relative link: "bin" is resolved against the scratch directory that holds it.
  ASSERT_EQ(0, symlink("bin", (scratch / "binLink").c_str()));
  struct {
    std::string own;
    std::string expected;
  } cases[] = {
      {scratch / "bin/launcher", scratch / "bin/launcher"},
      {scratch / "app", scratch / "bin/launcher"},
      {scratch / "binLink/./launcher", scratch / "bin/launcher"},
      {scratch / "bin/../app", scratch / "bin/launcher"},
      // Nothing to resolve: the own path as it is.
      {scratch / "gone", scratch / "gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own);
    launchContext launch(c.own.c_str(), 0, noArguments);
    ownedString resolved(launch.createResolvedOwnPath());
    EXPECT_EQ(c.expected, resolved.get());
  }
}

TEST(launchContext, deletesEveryRegisteredTemporaryFileOnce) {
  scratchDirectory scratch;
  std::string twice = scratch / "twice.tmp";
  std::string once = scratch / "once.tmp";
  std::string kept = scratch / "kept.tmp";
  std::string early = scratch / "early.tmp";
  for (const std::string& path : {twice, once, kept, early})
    writeFile(path, "x");
  {
    launchContext launch("/nonexistent/app", 0, noArguments);
    launch.addTempFile(early.c_str());
    // Once deleted, "early" is forgotten, so the copy written again afterwards survives the
    // destructor.
    launch.deleteTempFiles();  // as before a restart: gone and forgotten
    EXPECT_FALSE(fileExists(early));
    EXPECT_EQ(0, launch.getTempFiles().size());
    writeFile(early, "made again by someone else");

    launch.addTempFile((scratch / "never-created.tmp").c_str());
    std::string path = twice;
    launch.addTempFile(path.c_str());
    launch.addTempFile(path.c_str());
    // The context keeps its own copy of the path.
    path = once;
    launch.addTempFile(path.c_str());
    path.assign(path.size(), 'z');
    // The list keeps duplicates in the order registered, and also a path that never existed.
    EXPECT_EQ((strings{scratch / "never-created.tmp", twice, twice, once}),
              contents(launch.getTempFiles()));
    EXPECT_TRUE(fileExists(twice));
  }
  // The context's destructor, at the end of the block above, has deleted every registered file;
  // "kept" was never registered.
  EXPECT_FALSE(fileExists(twice));
  EXPECT_FALSE(fileExists(once));
  EXPECT_TRUE(fileExists(kept));
  EXPECT_TRUE(fileExists(early));
}
