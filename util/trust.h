// Whether the user can trust a file or directory: whether anyone but the
// user (and root) could have written it. Configuration, caches and
// runtimes are read, and handed to Java, only when they pass, as OpenSSH
// does with its StrictModes.
//
// Design: docs/security.md.
#ifndef LAUNCHER_UTIL_TRUST_H
#define LAUNCHER_UTIL_TRUST_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// Why the file or directory whose status is `status` cannot be trusted by
// the user `user`, or "" when it can: it must belong to `user` or to root,
// and be writable by nobody else: not by other users, and by its group
// only when that group holds no other user (a user private group). The
// reason reads after the path: "belongs to user 1001", "is writable by
// other users", "is writable by its group 50, which holds other users".
std::string distrustOf(const struct stat& status, uid_t user);

// The shell command that takes the write permission of group and others
// from `path` ("chmod go-w '<path>'"), for messages.
std::string removeWritePermissionCommand(const std::string& path);

#endif
