/*
 * Checks the private-directory rules against trees built in a scratch directory: the owner and
 * write checks on a status, making and refusing directories along the way from "/", the check on
 * files handed to Java, and the choice of the cache base and of each program's directory. Cases
 * that give files to another user need root, and without root they are skipped or the test returns
 * early. The two tests that set XDG_CACHE_HOME put back the value they found.
 */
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

// Only root can chown a file to kOtherUser or to root, so every case that needs another owner
// depends on this.
bool canChangeOwners() { return geteuid() == 0; }

}  // namespace

TEST(trust, acceptsOnlyWhatNobodyElseCanWrite) {
  scratchDirectory dir;
  writeFile(dir / "file", "x");
  struct stat status;
  ASSERT_EQ(0, stat((dir / "file").c_str(), &status));
  // Owners are judged against the user who owns the scratch file, not against a fixed uid.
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
    // Each case edits a copy of one real status, so no file changes owner and these cases run
    // without root.
    struct stat changed = status;
    changed.st_uid = c.owner;
    // Keeps the type bits and swaps in the case's permissions: a regular file of mode 0100644 with
    // case mode 0666 becomes 0100666.
    changed.st_mode = (status.st_mode & ~07777) | c.mode;
    EXPECT_EQ(c.reason, distrustOf(changed, user));
  }
  // Shell quoting: the path is wrapped in single quotes and each quote inside becomes '\'' so the
  // command can be pasted as it stands.
  EXPECT_EQ("chmod go-w '/a b/it'\\''s'",
            removeWritePermissionCommand("/a b/it's"));
}

TEST(privateDirectory, makesMissingDirectoriesPrivate) {
  scratchDirectory dir;
  std::string path = dir / "a/b/c";
  // Makes a, a/b and a/b/c, each of which must then be a directory of mode 0700.
  EXPECT_EQ("", preparePrivateDirectory(path));
  for (const std::string& made : {dir / "a", dir / "a/b", path}) {
    struct stat status;
    ASSERT_EQ(0, lstat(made.c_str(), &status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(0700u, status.st_mode & 07777) << made;
  }
  // A second call passes because makeDirectories takes EEXIST as success.
  EXPECT_EQ("", preparePrivateDirectory(path));  // again: it is there
}

TEST(privateDirectory, refusesADirectoryOthersControl) {
  scratchDirectory dir;
  writeFile(dir / "file", "");
  ASSERT_EQ(0, mkdir((dir / "real").c_str(), 0700));
  ASSERT_EQ(0, symlink("real", (dir / "link").c_str()));
  ASSERT_EQ(0, mkdir((dir / "open").c_str(), 0700));
  // The mode given to mkdir is narrowed by the umask, so chmod sets 0777 outright.
  ASSERT_EQ(0, chmod((dir / "open").c_str(), 0777));
  struct {
    std::string path;
    std::string refusal;
  } cases[] = {
      {dir / "link", "'" + dir / "link" +
                         "' is not a directory of its own (a symbolic link?)"},
      {dir / "open", "'" + dir / "open" + "' is writable by other users"},
      {dir / "open/mine", "'" + dir / "open" + "' is writable by other users"},
      {dir / "file", "'" + dir / "file" + "' is not a directory"},
      {dir / "file/below", "'" + dir / "file" + "' is not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A refusal names the directory that fails, which for a deeper path is the one on the way:
    // open/mine is refused for open, and file/below for file.
    EXPECT_EQ(c.refusal, preparePrivateDirectory(c.path));
  }
  // The way is checked before anything is made, so the refused open/mine must not exist.
  EXPECT_FALSE(fileExists(dir / "open/mine"));
  // Through a link of the user's own, the way to what it leads to counts.
  EXPECT_EQ("", preparePrivateDirectory(dir / "link/below"));
  if (!canChangeOwners()) return;
  // Needs root: the directory is given to kOtherUser.
  ASSERT_EQ(0, mkdir((dir / "theirs").c_str(), 0700));
  ASSERT_EQ(0, chown((dir / "theirs").c_str(), kOtherUser, kOtherUser));
  EXPECT_EQ("'" + dir / "theirs" + "' belongs to user 4242",
            preparePrivateDirectory(dir / "theirs"));
}

// Every directory on the way from "/" counts, not only the last two: the
// owner of a directory on the way, even a sticky one, may rename the
// user's directory away and put a tree of hers in its place after the
// checks. A sticky directory of root's, such as /tmp, holds the user's
// own directory safely.
TEST(privateDirectory, refusesAWayThatOthersCouldChange) {
  if (!canChangeOwners()) GTEST_SKIP() << "needs root to give files away";
  scratchDirectory dir;
  // Each directory is made 0700, given to its owner, then given its mode by chmod last, so the
  // umask cannot narrow it.
  auto makeDirectory = [&](const std::string& name, uid_t owner, mode_t mode) {
    ASSERT_EQ(0, mkdir((dir / name).c_str(), 0700));
    ASSERT_EQ(0, chown((dir / name).c_str(), owner, owner));
    ASSERT_EQ(0, chmod((dir / name).c_str(), mode));
  };
  // A directory of the user's sits inside a sticky one of another user's, a sticky one of root's,
  // and a plain one of another user's.
  makeDirectory("theirSticky", kOtherUser, 01777);
  makeDirectory("theirSticky/mine", geteuid(), 0700);
  makeDirectory("rootSticky", 0, 01777);
  makeDirectory("rootSticky/mine", geteuid(), 0700);
  makeDirectory("theirs", kOtherUser, 0755);
  makeDirectory("theirs/mine", geteuid(), 0700);
  makeDirectory("target", geteuid(), 0700);
  ASSERT_EQ(0, symlink((dir / "target").c_str(), (dir / "theirLink").c_str()));
  // lchown gives the link itself, not its target, to the other user.
  ASSERT_EQ(0, lchown((dir / "theirLink").c_str(), kOtherUser, kOtherUser));
  makeDirectory("openTarget", geteuid(), 0777);
  // ownLink belongs to the user, so the way is judged through its target openTarget, which anyone
  // can write.
  ASSERT_EQ(0,
            symlink((dir / "openTarget").c_str(), (dir / "ownLink").c_str()));
  struct {
    const char* name;
    std::string path;
    std::string refusal;
  } cases[] = {
      {"in another user's sticky directory", dir / "theirSticky/mine/app",
       "'" + dir / "theirSticky" + "' belongs to user 4242"},
      {"in root's sticky directory", dir / "rootSticky/mine/app", ""},
      {"in another user's directory", dir / "theirs/mine/app",
       "'" + dir / "theirs" + "' belongs to user 4242"},
      {"missing, below another user's directory", dir / "theirs/new/app",
       "'" + dir / "theirs" + "' belongs to user 4242"},
      {"through another user's link", dir / "theirLink/app",
       "'" + dir / "theirLink" + "' is a symbolic link of user 4242"},
      {"through a link to a directory others may write", dir / "ownLink/app",
       "'" + dir / "openTarget" + "' is writable by other users"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.refusal, preparePrivateDirectory(c.path));
    // A path exists afterwards only when it was accepted; no refusal leaves directories made.
    EXPECT_EQ(c.refusal.empty(), fileExists(c.path));
  }
  // On the way, not at its end.
  EXPECT_EQ("'" + dir / "rootSticky" + "' is writable by other users",
            preparePrivateDirectory(dir / "rootSticky"));
}

TEST(privateDirectory, handsJavaOnlyTheUsersOwnPrivateFiles) {
  scratchDirectory dir;
  writeFile(dir / "mine", "x", 0600);
  writeFile(dir / "open", "x", 0666);
  // chmod sets 0666 outright, so the file stays writable by others whatever the umask left.
  ASSERT_EQ(0, chmod((dir / "open").c_str(), 0666));
  // A relative link to mine: the O_NOFOLLOW open fails with ELOOP, reported as a symbolic link
  // even though its target would pass.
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
    // The directory opens read-only but fails the regular-file check; a missing path comes back
    // missing with no reason.
    privateFileCheck check = checkPrivateFile(dir / c.name);
    EXPECT_EQ(c.found, check.found);
    EXPECT_EQ(c.reason, check.reason);
  }
  if (!canChangeOwners()) return;
  // Another user's file is refused by distrustOfOwn even at mode 0600.
  writeFile(dir / "theirs", "x", 0600);
  ASSERT_EQ(0, chown((dir / "theirs").c_str(), kOtherUser, kOtherUser));
  EXPECT_EQ("belongs to user 4242", checkPrivateFile(dir / "theirs").reason);
  writeFile(dir / "roots", "x", 0600);
  ASSERT_EQ(0, chown((dir / "roots").c_str(), 0, 0));
  if (geteuid() != 0) {
    EXPECT_EQ("belongs to user 0", checkPrivateFile(dir / "roots").reason);
  }
}

// $XDG_CACHE_HOME is taken only when it is a directory of the user's own,
// not a symbolic link (which another user may have put there), on a way
// from "/" that nobody else can change; a missing one is made then (mode
// 0700, parents too); otherwise it is passed over, saying why, for
// ~/.cache, never refused.
TEST(privateDirectory, cacheBaseIsTheUsersOwn) {
  scratchDirectory dir;
  const char* saved = getenv("XDG_CACHE_HOME");
  // Copied because setenv may overwrite the string that getenv returned; it is put back at the end
  // of the test.
  std::string restore = saved ? saved : "";
  ASSERT_EQ(0, mkdir((dir / "own").c_str(), 0700));
  ASSERT_EQ(0, symlink((dir / "own").c_str(), (dir / "link").c_str()));
  struct {
    const char* name;
    std::string base;
    std::string passedOver;  // "" when it is taken
    bool needsRoot;
  } cases[] = {
      {"the user's own directory", dir / "own", "", false},
      {"a relative path", "relative/cache", "it is not an absolute path",
       false},
      {"missing, with a missing parent", dir / "missing/cache", "", false},
      {"missing, in another user's directory", dir / "shared/new",
       "'" + dir / "shared" + "' belongs to user 4242", true},
      {"a symbolic link to the user's own", dir / "link",
       "it is a symbolic link", false},
      {"another user's", dir / "theirs", "it belongs to user 4242", true},
      {"the user's own in another user's directory", dir / "shared/mine",
       "'" + dir / "shared" + "' belongs to user 4242", true},
  };
  if (canChangeOwners()) {
    ASSERT_EQ(0, mkdir((dir / "theirs").c_str(), 0700));
    ASSERT_EQ(0, chown((dir / "theirs").c_str(), kOtherUser, kOtherUser));
    ASSERT_EQ(0, mkdir((dir / "shared").c_str(), 0700));
    ASSERT_EQ(0, mkdir((dir / "shared/mine").c_str(), 0700));
    ASSERT_EQ(0, chown((dir / "shared").c_str(), kOtherUser, kOtherUser));
    // mine is made before shared is given away, so it stays the user's own inside another user's
    // sticky directory.
    ASSERT_EQ(0, chmod((dir / "shared").c_str(), 01777));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Root-only cases are skipped when owners cannot be changed.
    if (c.needsRoot && !canChangeOwners()) continue;
    setenv("XDG_CACHE_HOME", c.base.c_str(), 1);
    std::string passedOver;
    std::string base = userCacheBase(&passedOver);
    if (c.passedOver.empty()) {
      EXPECT_EQ(c.base, base);
      EXPECT_EQ("", passedOver);
      struct stat status;
      ASSERT_EQ(0, lstat(c.base.c_str(), &status));
      // 040700 is a directory of exactly mode 0700: made ones get it from makeDirectories, and own
      // gets it from its mkdir.
      EXPECT_EQ(040700u, status.st_mode);
    } else {
      EXPECT_NE(c.base, base);
      // The refused XDG_CACHE_HOME must be the first note, and notes about ~/.cache may follow it.
      // Refusals from preparePrivateDirectory name a directory, while status checks on the base
      // begin with "it".
      EXPECT_EQ(0u, passedOver.find("XDG_CACHE_HOME '" + c.base +
                                    "' is passed over: " + c.passedOver + "\n"))
          << passedOver;
    }
  }
  // Puts back the saved value, or removes the variable when there was none.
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
  // The name is "app-" plus eight hash characters: with a base of 10 characters the result is 10 +
  // 5 + 8 = 23, counting the slash.
  EXPECT_EQ(base.size() + 5 + 8, one.size()) << one;
  // The same path gives the same directory; another path to a file also named app gets a different
  // hash.
  EXPECT_EQ(one, programCacheDirectory("/opt/one/app"));
  EXPECT_NE(one, programCacheDirectory("/opt/two/app"));

  // Preparing checks the base, then makes the program directory, which must be exactly mode 0700.
  EXPECT_EQ("", prepareProgramCacheDirectory(one));
  struct stat status;
  ASSERT_EQ(0, stat(one.c_str(), &status));
  EXPECT_EQ(040700u, status.st_mode);
  std::string other = programCacheDirectory("/opt/two/app");
  // With the base writable by all, every program directory below it is refused, and other is then
  // never made.
  ASSERT_EQ(0, chmod(base.c_str(), 0777));
  std::string refusal = prepareProgramCacheDirectory(other);
  EXPECT_EQ("'" + base + "' is writable by other users", refusal);
  EXPECT_FALSE(fileExists(other));
  if (saved)
    setenv("XDG_CACHE_HOME", restore.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}
