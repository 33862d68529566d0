#include "util/privateDirectory.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "util/fileHandles.h"
#include "util/pathText.h"
#include "util/pathTrust.h"
#include "util/posixFile.h"
#include "util/textHash.h"
#include "util/trust.h"
#include "util/userDatabase.h"

namespace {

// Creates the missing directories of `path`, each mode 0700. False, with
// errno set, when one cannot be made.
bool makeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string preparePrivateDirectory(const std::string& path, directoryUse use) {
  std::string named = "'" + path + "'";
  // Nothing is made on a way that another user could change.
  pathDistrust way = pathTrust(geteuid()).ofEveryDirectory(path);
  if (!way.reason.empty()) return way.reason;
  if (use == directoryUse::writing && !makeDirectories(path))
    return named + ": " + strerror(errno);
  fileDescriptor fd(
      openFile(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
  if (!fd.valid()) {
    if (errno == ELOOP || errno == ENOTDIR)
      return named + " is not a directory of its own (a symbolic link?)";
    return named + ": " + strerror(errno);
  }
  struct stat status;
  if (fstat(fd.get(), &status) != 0) return named + ": " + strerror(errno);
  std::string distrust = distrustOfOwn(status);
  if (!distrust.empty()) return named + " " + distrust;
  if (use == directoryUse::writing &&
      faccessat(fd.get(), ".", W_OK, AT_EACCESS) != 0)
    return named + ": " + strerror(errno);
  return "";
}

std::string distrustOfOwn(const struct stat& status) {
  uid_t user = geteuid();
  if (status.st_uid != user)
    return "belongs to user " + std::to_string((unsigned long)status.st_uid);
  return distrustOf(status, user);
}

privateFileCheck checkPrivateFile(const std::string& path) {
  privateFileCheck check;
  check.found = privateFileCheck::untrusted;
  fileDescriptor fd(openFile(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
  struct stat status;
  if (!fd.valid()) {
    if (errno == ENOENT) check.found = privateFileCheck::missing;
    check.reason = errno == ENOENT  ? ""
                   : errno == ELOOP ? "is a symbolic link"
                                    : strerror(errno);
  } else if (fstat(fd.get(), &status) != 0) {
    check.reason = strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    check.reason = "is not a regular file";
  } else {
    check.reason = distrustOfOwn(status);
    if (check.reason.empty()) check.found = privateFileCheck::trusted;
  }
  return check;
}

namespace {

// Why `base` cannot hold the user's caches, "" when it can: it must be a
// directory of the user's, not a symbolic link, on a way from "/" that
// nobody else can change. A missing one is made (mode 0700, with its
// missing parents) when the way to it passes.
std::string distrustOfCacheBase(const std::string& base) {
  struct stat status;
  if (lstat(base.c_str(), &status) != 0) {
    if (errno == ENOENT) return preparePrivateDirectory(base);
    return strerror(errno);
  }
  if (S_ISLNK(status.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(status.st_mode)) return "it is not a directory";
  std::string distrust = distrustOfOwn(status);
  if (!distrust.empty()) return "it " + distrust;
  return pathTrust(geteuid()).ofEveryDirectory(base).reason;
}

// Why the directory `base` under the temporary directory cannot hold the
// user's caches, "" when it can: made (mode 0700) when missing, it must be
// a directory of the user's of mode 0700, not a symbolic link, on a way
// that nobody else can change (the sticky temporary directory aside).
std::string distrustOfTemporaryBase(const std::string& base) {
  std::string named = "'" + base + "'";
  struct stat status;
  if (lstat(base.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode))
      return named + " is not a directory of its own (a symbolic link?)";
    if (status.st_uid != geteuid())
      return named + " belongs to user " +
             std::to_string((unsigned long)status.st_uid);
    if ((status.st_mode & 07777) != 0700) {
      char mode[8];
      snprintf(mode, sizeof mode, "%04o", (unsigned)(status.st_mode & 07777));
      return named + " has mode " + mode + ", not 0700";
    }
  } else if (errno != ENOENT) {
    return named + ": " + strerror(errno);
  }
  return preparePrivateDirectory(base);
}

// The user's own directory for the caches of the program `executable`
// under the temporary directory ($TMPDIR when it is absolute and the way
// to the directory passes, else /tmp): "<tmp>/<program name>-<uid>", made
// when missing. "" when it cannot be used; each note goes to `passedOver`.
std::string temporaryCacheBase(const std::string& executable,
                               std::string* passedOver) {
  std::string name =
      baseName(executable) + "-" + std::to_string((unsigned long)geteuid());
  std::vector<std::string> places;
  const char* tmpdir = getenv("TMPDIR");
  if (tmpdir && tmpdir[0] == '/' && strcmp(tmpdir, "/tmp") != 0)
    places.emplace_back(tmpdir);
  places.emplace_back("/tmp");
  for (const std::string& place : places) {
    std::string base = place + "/" + name;
    std::string why = distrustOfTemporaryBase(base);
    if (passedOver)
      *passedOver += why.empty() ? "using '" + base + "' under " + place +
                                       ": the user has no usable cache "
                                       "directory\n"
                                 : why + "\n";
    if (why.empty()) return base;
  }
  return "";
}

}  // namespace

std::string userCacheBase(std::string* passedOver) {
  std::string why;
  const char* xdg = getenv("XDG_CACHE_HOME");
  if (xdg && *xdg) {
    why =
        xdg[0] == '/' ? distrustOfCacheBase(xdg) : "it is not an absolute path";
    if (why.empty()) return xdg;
    if (passedOver)
      *passedOver += "XDG_CACHE_HOME '" + std::string(xdg) +
                     "' is passed over: " + why + "\n";
  }
  std::string home = effectiveUserHome();
  if (home.empty()) {
    if (passedOver) *passedOver += "the user has no home directory\n";
    return "";
  }
  std::string base = home + "/.cache";
  why = distrustOfCacheBase(base);
  if (why.empty()) return base;
  if (passedOver) *passedOver += "'" + base + "' is passed over: " + why + "\n";
  return "";
}

std::string programDirectoryName(const std::string& executable) {
  return baseName(executable) + "-" + hashText(executable).substr(0, 8);
}

std::string programCacheDirectory(const std::string& executable,
                                  std::string* passedOver) {
  std::string base = userCacheBase(passedOver);
  if (base.empty()) base = temporaryCacheBase(executable, passedOver);
  if (base.empty()) return "";
  return base + "/" + programDirectoryName(executable);
}

std::string prepareProgramCacheDirectory(const std::string& directory,
                                         directoryUse use) {
  std::string refusal = preparePrivateDirectory(directoryOf(directory), use);
  return refusal.empty() ? preparePrivateDirectory(directory, use) : refusal;
}
