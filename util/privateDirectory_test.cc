#include "util/privateDirectory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/support/testSupport.h"
#include "util/trust.h"

namespace {

// A user other than the one running the tests: changing a file's owner
// to it needs root.
const uid_t kOtherUser = 4242;

bool canChangeOwners() { return geteuid() == 0; }

}  // namespace

TEST(trust, acceptsOnlyWhatNobodyElseCanWrite) {
  scratchDirectory dir;
  writeFile(dir / "file", "x");
  struct stat status;
  ASSERT_EQ(0, stat((dir / "file").c_str(), &status));
  uid_t user = status.st_uid;
  struct {
    const char* name;
    uid_t owner;
    mode_t mode;
    std::string reason;
  } cases[] = {
      {"own, private", user, 0600, ""},
      {"own, readable", user, 0644, ""},
      {"root's", 0, 0644, ""},
      {"another user's", kOtherUser, 0644, "belongs to user 4242"},
      {"writable by all", user, 0666, "is writable by other users"},
      {"root's, writable by all", 0, 0777, "is writable by other users"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat changed = status;
    changed.st_uid = c.owner;
    changed.st_mode = (status.st_mode & ~07777) | c.mode;
    EXPECT_EQ(c.reason, distrustOf(changed, user));
  }
  EXPECT_EQ("chmod go-w '/a b/it'\\''s'",
            removeWritePermissionCommand("/a b/it's"));
}

TEST(privateDirectory, makesMissingDirectoriesPrivate) {
  scratchDirectory dir;
  std::string path = dir / "a/b/c";
  EXPECT_EQ("", preparePrivateDirectory(path));
  for (const std::string& made : {dir / "a", dir / "a/b", path}) {
    struct stat status;
    ASSERT_EQ(0, lstat(made.c_str(), &status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(0700u, status.st_mode & 07777) << made;
  }
  EXPECT_EQ("", preparePrivateDirectory(path));  // again: it is there
}

TEST(privateDirectory, refusesADirectoryOthersControl) {
  scratchDirectory dir;
  writeFile(dir / "file", "");
  ASSERT_EQ(0, mkdir((dir / "real").c_str(), 0700));
  ASSERT_EQ(0, symlink("real", (dir / "link").c_str()));
  ASSERT_EQ(0, mkdir((dir / "open").c_str(), 0700));
  ASSERT_EQ(0, chmod((dir / "open").c_str(), 0777));
  struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir / "link", "' is not a directory of its own (a symbolic link?)"},
      {dir / "open", "' is writable by other users"},
      {dir / "file", "' is not a directory of its own (a symbolic link?)"},
      {dir / "file/below", "': Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ("'" + c.path + c.reason, preparePrivateDirectory(c.path));
  }
  if (!canChangeOwners()) return;
  ASSERT_EQ(0, mkdir((dir / "theirs").c_str(), 0700));
  ASSERT_EQ(0, chown((dir / "theirs").c_str(), kOtherUser, kOtherUser));
  EXPECT_EQ("'" + dir / "theirs" + "' belongs to user 4242",
            preparePrivateDirectory(dir / "theirs"));
}

TEST(privateDirectory, handsJavaOnlyTheUsersOwnPrivateFiles) {
  scratchDirectory dir;
  writeFile(dir / "mine", "x", 0600);
  writeFile(dir / "open", "x", 0666);
  ASSERT_EQ(0, chmod((dir / "open").c_str(), 0666));
  ASSERT_EQ(0, symlink("mine", (dir / "link").c_str()));
  ASSERT_EQ(0, mkdir((dir / "directory").c_str(), 0700));
  const privateFileCheck::outcome kTrusted = privateFileCheck::trusted,
                                  kMissing = privateFileCheck::missing,
                                  kUntrusted = privateFileCheck::untrusted;
  struct {
    std::string name;
    privateFileCheck::outcome found;
    std::string reason;
  } cases[] = {
      {"mine", kTrusted, ""},
      {"open", kUntrusted, "is writable by other users"},
      {"link", kUntrusted, "is a symbolic link"},
      {"directory", kUntrusted, "is not a regular file"},
      {"missing", kMissing, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    privateFileCheck check = checkPrivateFile(dir / c.name);
    EXPECT_EQ(c.found, check.found);
    EXPECT_EQ(c.reason, check.reason);
  }
  if (!canChangeOwners()) return;
  writeFile(dir / "theirs", "x", 0600);
  ASSERT_EQ(0, chown((dir / "theirs").c_str(), kOtherUser, kOtherUser));
  EXPECT_EQ("belongs to user 4242", checkPrivateFile(dir / "theirs").reason);
  writeFile(dir / "roots", "x", 0600);
  ASSERT_EQ(0, chown((dir / "roots").c_str(), 0, 0));
  if (geteuid() != 0) {
    EXPECT_EQ("belongs to user 0", checkPrivateFile(dir / "roots").reason);
  }
}

TEST(privateDirectory, cacheBaseIsTheUsersOwn) {
  scratchDirectory dir;
  const char* saved = getenv("XDG_CACHE_HOME");
  std::string restore = saved ? saved : "";
  setenv("XDG_CACHE_HOME", dir.path().c_str(), 1);
  EXPECT_EQ(dir.path(), userCacheBase());
  setenv("XDG_CACHE_HOME", "relative/cache", 1);
  EXPECT_NE("relative/cache", userCacheBase());
  setenv("XDG_CACHE_HOME", (dir / "missing").c_str(), 1);
  EXPECT_NE(dir / "missing", userCacheBase());
  if (canChangeOwners()) {
    ASSERT_EQ(0, chown(dir.path().c_str(), kOtherUser, kOtherUser));
    setenv("XDG_CACHE_HOME", dir.path().c_str(), 1);
    EXPECT_NE(dir.path(), userCacheBase());
  }
  if (saved)
    setenv("XDG_CACHE_HOME", restore.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}

// The start-up cache and the carried runtime share the program's
// directory, named after the program's file and a hash of its path, below
// a cache directory that must be the user's alone too.
TEST(privateDirectory, programCacheDirectoryIsTheProgramsOwn) {
  scratchDirectory dir;
  const char* saved = getenv("XDG_CACHE_HOME");
  std::string restore = saved ? saved : "";
  std::string base = dir / "cache";
  ASSERT_EQ(0, mkdir(base.c_str(), 0700));
  setenv("XDG_CACHE_HOME", base.c_str(), 1);
  std::string one = programCacheDirectory("/opt/one/app");
  EXPECT_EQ(0u, one.find(base + "/app-")) << one;
  EXPECT_EQ(base.size() + 5 + 8, one.size()) << one;
  EXPECT_EQ(one, programCacheDirectory("/opt/one/app"));
  EXPECT_NE(one, programCacheDirectory("/opt/two/app"));

  EXPECT_EQ("", prepareProgramCacheDirectory(one));
  struct stat status;
  ASSERT_EQ(0, stat(one.c_str(), &status));
  EXPECT_EQ(040700u, status.st_mode);
  ASSERT_EQ(0, chmod(base.c_str(), 0777));
  std::string other = programCacheDirectory("/opt/two/app");
  std::string refusal = prepareProgramCacheDirectory(other);
  EXPECT_EQ("'" + base + "' is writable by other users", refusal);
  EXPECT_FALSE(fileExists(other));
  if (saved)
    setenv("XDG_CACHE_HOME", restore.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}
