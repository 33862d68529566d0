#include "util/userDatabase.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/support/testSupport.h"

namespace {

const char kPasswd[] =
    "root:x:0:0:root:/root:/bin/bash\n"
    "# a comment\n"
    "ann:x:1000:1000:Ann,,,:/home/ann:/bin/bash\n"
    "bob:x:1001:1001::/home/bob:/bin/sh\n"
    "broken line without fields\n"
    "carl:x:1002:100::/home/carl:/bin/sh\n"
    "dora:x:1003:100::/home/dora:/bin/sh\n"
    "eve:x:1004:1004::/home/eve:/bin/sh";  // no line end at all

const char kGroup[] =
    "root:x:0:\n"
    "users:x:100:\n"
    "ann:x:1000:\n"
    "bob:x:1001:ann\n"
    "eve:x:1004:eve\n"
    "shared:x:2000:ann,bob\n"
    "alone:x:2001:ann\n";

}  // namespace

TEST(userDatabase, findsTheHomeOfAUserById) {
  scratchDirectory dir;
  writeFile(dir / "passwd", kPasswd);
  std::string passwd = dir / "passwd";
  EXPECT_EQ("/home/ann", homeDirectoryInPasswd(1000, passwd.c_str()));
  EXPECT_EQ("/root", homeDirectoryInPasswd(0, passwd.c_str()));
  EXPECT_EQ("/home/eve", homeDirectoryInPasswd(1004, passwd.c_str()));
  EXPECT_EQ("", homeDirectoryInPasswd(4242, passwd.c_str()));
  EXPECT_EQ("", homeDirectoryInPasswd(1000, (dir / "missing").c_str()));
}

// A group counts as the user's own only when no other user can be in it.
TEST(userDatabase, tellsAPrivateGroupFromASharedOne) {
  scratchDirectory dir;
  writeFile(dir / "passwd", kPasswd);
  writeFile(dir / "group", kGroup);
  std::string passwd = dir / "passwd", group = dir / "group";
  struct {
    gid_t gid;
    uid_t uid;
    bool onlyUser;
  } cases[] = {
      {1000, 1000, true},   // ann's private group
      {1004, 1004, true},   // eve's, naming eve herself as a member
      {2001, 1000, true},   // a group whose only member is ann
      {1001, 1000, false},  // bob's primary group, ann is a member
      {1001, 1001, false},  // bob's group also holds ann
      {100, 1002, false},   // carl shares "users" with dora
      {2000, 1000, false},  // ann and bob
      {3000, 1000, false},  // not in the group file: cannot be told
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.gid) + " for " + std::to_string(c.uid));
    EXPECT_EQ(c.onlyUser,
              groupHoldsOnlyUser(c.gid, c.uid, passwd.c_str(), group.c_str()));
  }
  EXPECT_FALSE(groupHoldsOnlyUser(1000, 1000, passwd.c_str(),
                                  (dir / "missing").c_str()));
}

// $HOME stands in only for a user the password file does not know, and
// only when the directory is the user's own.
TEST(userDatabase, effectiveUserHomeComesFromThePasswordFile) {
  std::string expected = homeDirectoryInPasswd(geteuid());
  if (expected.empty()) GTEST_SKIP() << "this user has no password entry";
  const char* saved = getenv("HOME");
  std::string restore = saved ? saved : "";
  setenv("HOME", "/tmp", 1);
  EXPECT_EQ(expected, effectiveUserHome());
  if (saved)
    setenv("HOME", restore.c_str(), 1);
  else
    unsetenv("HOME");
}
