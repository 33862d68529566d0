// The system's user and group files read directly, without the C library's
// name services: the launcher may be a static program, which cannot load
// them, and it needs only the local entries of one user.
#ifndef LAUNCHER_UTIL_USERDATABASE_H
#define LAUNCHER_UTIL_USERDATABASE_H

#include <sys/types.h>

#include <string>

// The home directory that the password file `passwdPath` gives the user
// `uid`, "" when it has no entry for that user or cannot be read.
std::string homeDirectoryInPasswd(uid_t uid,
                                  const char* passwdPath = "/etc/passwd");

// True when the group `gid` holds no user other than `uid`: no other user
// of the password file has it as primary group, and its entry in the group
// file names no other member. False when the group has no entry in the
// group file (it may be a network group whose members cannot be told) or
// either file cannot be read.
bool groupHoldsOnlyUser(gid_t gid, uid_t uid,
                        const char* passwdPath = "/etc/passwd",
                        const char* groupPath = "/etc/group");

// The effective user's home directory: the password file's, else $HOME when
// it is an absolute path of a directory that the effective user owns (a
// user of a network directory has no entry in the local file). "" when
// neither gives one: a $HOME that another user owns (a "sudo" that kept
// the caller's) is never taken.
std::string effectiveUserHome();

#endif
