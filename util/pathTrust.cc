#include "util/pathTrust.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include "util/canonicalPath.h"
#include "util/strings.h"
#include "util/trust.h"

namespace {

bool ofUserOrRoot(const struct stat& status, uid_t user) {
  return status.st_uid == user || status.st_uid == 0;
}

bool isWriteReason(const std::string& reason) {
  return reason.find("writable") != std::string::npos;
}

// The directory that holds `path` ("/" for a name in the root).
std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string pathTrust::distrust(const struct stat& status) {
  // Only a group's write permission makes distrustOf read the user
  // database; the verdict is the same for every file of the group.
  if (!(status.st_mode & S_IWGRP) || (status.st_mode & S_IWOTH))
    return distrustOf(status, user);
  auto key = std::make_pair(status.st_gid, status.st_uid);
  auto known = groups.find(key);
  if (known != groups.end()) return known->second;
  return groups[key] = distrustOf(status, user);
}

const struct stat* pathTrust::directoryStatus(const std::string& path) {
  auto known = directories.find(path);
  if (known == directories.end()) {
    std::pair<int, struct stat> read;
    read.first = stat(path.c_str(), &read.second) == 0 ? 0 : errno;
    known = directories.emplace(path, read).first;
  }
  errno = known->second.first;
  return errno == 0 ? &known->second.second : nullptr;
}

// The distrust of the entry whose status (not following a final link) is
// `entry`, for the directory that holds it, `path`'s.
pathDistrust pathTrust::ofHolder(const std::string& path,
                                 const struct stat& entry) {
  std::string directory = parentOf(path);
  const struct stat* status = directoryStatus(directory);
  if (!status) return {};
  std::string reason = distrust(*status);
  if (reason.empty()) return {};
  // Only the owner of a sticky directory, the owner of an entry and root
  // may rename or remove the entry there.
  if (isWriteReason(reason) && (status->st_mode & S_ISVTX) &&
      ofUserOrRoot(entry, user))
    return {};
  return {"lies in '" + directory + "', which " + reason,
          isWriteReason(reason) ? directory : ""};
}

// The distrust of a missing `path`: of the directory where it would be made.
pathDistrust pathTrust::ofMissing(const std::string& path) {
  std::string directory = parentOf(path);
  const struct stat* status;
  while (!(status = directoryStatus(directory))) {
    if ((errno != ENOENT && errno != ENOTDIR) || directory == "/") return {};
    directory = parentOf(directory);
  }
  std::string reason = distrust(*status);
  if (reason.empty()) return {};
  // Taking others' write permission from a shared directory such as /tmp
  // is no way out: none is named.
  return {
      "is missing, and '" + directory + "', where it would be made, " + reason,
      ""};
}

// The distrust of what the link at `path` leads to, for its directory.
pathDistrust pathTrust::ofLinkTargetHolder(const std::string& path) {
  ownedString canonical(createCanonicalPath(path.c_str()));
  struct stat target;
  if (!canonical || lstat(canonical.get(), &target) != 0) return {};
  return ofHolder(canonical.get(), target);
}

// The distrust of an entry whose status not following a final link is
// `link` and following it `target`, named `path`.
pathDistrust pathTrust::ofEntry(const std::string& path,
                                const struct stat& link,
                                const struct stat& target) {
  if (S_ISLNK(link.st_mode) && !ofUserOrRoot(link, user))
    return {"is a symbolic link of user " +
                std::to_string((unsigned long)link.st_uid),
            ""};
  std::string reason = distrust(target);
  if (!reason.empty()) return {reason, isWriteReason(reason) ? path : ""};
  return {};
}

pathDistrust pathTrust::ofNamedPath(const std::string& path) {
  struct stat link, target;
  if (lstat(path.c_str(), &link) != 0) {
    if (errno != ENOENT) return {};
    return ofMissing(path);
  }
  // A link that leads nowhere is taken as a missing file.
  if (!S_ISLNK(link.st_mode))
    target = link;
  else if (stat(path.c_str(), &target) != 0)
    return {};
  pathDistrust found = ofEntry(path, link, target);
  if (found.reason.empty()) found = ofHolder(path, link);
  if (found.reason.empty() && S_ISLNK(link.st_mode))
    found = ofLinkTargetHolder(path);
  return found;
}

pathDistrust pathTrust::ofListedEntry(int directoryFd,
                                      const std::string& directory,
                                      const char* name) {
  // One call for a plain file: a directory of thousands of jars is
  // checked in about the time it takes to list it.
  struct stat link, target;
  if (fstatat(directoryFd, name, &link, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (!S_ISLNK(link.st_mode))
    target = link;
  else if (fstatat(directoryFd, name, &target, 0) != 0)
    return {};
  // The common case, a plain file that passes, makes no path.
  if (!S_ISLNK(link.st_mode) && distrust(target).empty()) return {};
  std::string path =
      directory == "/" ? "/" + std::string(name) : directory + "/" + name;
  pathDistrust found = ofEntry(path, link, target);
  if (found.reason.empty() && S_ISLNK(link.st_mode))
    found = ofLinkTargetHolder(path);
  return found;
}

pathDistrust pathTrust::ofEveryDirectory(const std::string& path) {
  return ofWay(path, true);
}

pathDistrust pathTrust::ofWay(const std::string& path, bool endsTheWay) {
  size_t end = 0;  // where the component ends in `path` (0 for "/")
  while (true) {
    std::string component = end == 0 ? "/" : path.substr(0, end);
    bool last = end == path.size() || path.size() == 1;
    bool endOfWay = last && endsTheWay;
    struct stat status;
    if (lstat(component.c_str(), &status) != 0) {
      if (errno == ENOENT) return {};
      return {"'" + component + "': " + strerror(errno), ""};
    }
    std::string named = "'" + component + "' ";
    if (S_ISLNK(status.st_mode)) {
      if (!ofUserOrRoot(status, user))
        return {named + "is a symbolic link of user " +
                    std::to_string((unsigned long)status.st_uid),
                ""};
      // The link's own directory passed; what it leads to is walked from
      // "/" as well. A canonical path holds no link: this goes one deep.
      ownedString canonical(createCanonicalPath(component.c_str()));
      if (!canonical) {
        if (errno == ENOENT) return {};
        return {named + strerror(errno), ""};
      }
      pathDistrust target = ofWay(canonical.get(), last && endsTheWay);
      if (!target.reason.empty()) return target;
      if (stat(component.c_str(), &status) != 0)
        return {named + strerror(errno), ""};
    }
    if (!S_ISDIR(status.st_mode)) return {named + "is not a directory", ""};
    std::string reason = distrust(status);
    if (!reason.empty() &&
        (endOfWay || !isWriteReason(reason) || !(status.st_mode & S_ISVTX)))
      return {named + reason, isWriteReason(reason) ? component : ""};
    if (last) return {};
    end = path.find('/', end + 1);
    if (end == std::string::npos) end = path.size();
  }
}
