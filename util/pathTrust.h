// Whether the user can trust what a configuration names for Java to read
// or run (its class path entries, its java program) as the configuration
// itself is trusted (trust.h): it must be the user's or root's and
// writable by nobody else, and so must the directory that holds it, since
// whoever may change a directory may put another file in the place of the
// one checked. A sticky directory of the user or of root (such as /tmp)
// holds the user's own entries safely: nobody else may rename them.
#ifndef LAUNCHER_UTIL_PATHTRUST_H
#define LAUNCHER_UTIL_PATHTRUST_H

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

// Why a path cannot be trusted.
struct pathDistrust {
  // "" when it can; otherwise what reads after the path: "belongs to user
  // 1001", "is writable by other users", "is a symbolic link of user
  // 1001", "lies in '/srv/app', which is writable by other users", "is
  // missing, and '/tmp', where it would be made, is writable by other
  // users".
  std::string reason;
  // The path from which taking away the write permission of others would
  // remove the reason (the entry or its directory); "" when no such change
  // would (another user owns it) or should (a missing entry's directory,
  // which may be a shared one such as /tmp).
  std::string writable;
};

// The checks for one user, over the entries of one configuration: the
// status of each directory looked at, and the verdict on each group, are
// read once, so that thousands of entries in a few directories cost one
// system call each.
class pathTrust {
 public:
  explicit pathTrust(uid_t user) : user(user) {}

  // For the file or directory `path` (absolute) that Java would read or
  // run: the symbolic link `path` names, if it is one, must belong to the
  // user or root; what it leads to must pass distrustOf; the directory
  // that holds it (and, for a link, the directory that holds what it leads
  // to) must pass distrustOf, or be sticky while the entry belongs to the
  // user or root. A missing path must not be one that another user could
  // make: the nearest directory above it that exists must pass distrustOf.
  // A path that cannot be examined for another reason (no permission to
  // search a directory) is trusted: Java cannot read it either.
  pathDistrust ofNamedPath(const std::string& path);

  // The same for the entry `name` of the directory open as `directoryFd`,
  // whose own path `directory` (canonical) has passed ofNamedPath: the
  // entry (and a link's target) through the descriptor, and, for a link,
  // the directory of what it leads to.
  pathDistrust ofListedEntry(int directoryFd, const std::string& directory,
                             const char* name);

  // For the directory `path` (absolute), every directory on the way from
  // "/" down to it, as a strict server walks a path before it reads a
  // key: each must pass distrustOf, except that one on the way (not `path`
  // itself) may be a sticky directory of the user or root that others may
  // write, such as /tmp, where nobody else may rename the user's entries.
  // A symbolic link on the way must belong to the user or root, and the
  // directories on the way to what it leads to pass the same walk. Then
  // nobody but the user and root can change what `path` names, and it may
  // be used by name. The walk ends, trusting, at the first component that
  // is missing (the caller makes it, in a directory that passed). The
  // reason names the component: "'/srv/shared' belongs to user 1001",
  // "'/srv/c' is writable by other users", "'/home/ann/c' is a symbolic
  // link of user 1001", "'/srv/f' is not a directory".
  pathDistrust ofEveryDirectory(const std::string& path);

  uid_t getUser() const { return user; }

 private:
  // distrustOf for the user, the group's verdict read once.
  std::string distrust(const struct stat& status);
  // The status of the directory `path` (links followed); null when it
  // cannot be read, errno then saying why.
  const struct stat* directoryStatus(const std::string& path);
  pathDistrust ofHolder(const std::string& path, const struct stat& entry);
  pathDistrust ofMissing(const std::string& path);
  pathDistrust ofLinkTargetHolder(const std::string& path);
  pathDistrust ofEntry(const std::string& path, const struct stat& link,
                       const struct stat& target);
  // ofEveryDirectory, where `path` ends the way (else more follows below
  // it, and it may be a sticky directory that others may write).
  pathDistrust ofWay(const std::string& path, bool endsTheWay);

  uid_t user;
  // By path: its status, or the errno of reading it.
  std::unordered_map<std::string, std::pair<int, struct stat>> directories;
  // By group and owner, of what is writable by its group.
  std::map<std::pair<gid_t, uid_t>, std::string> groups;
};

#endif
