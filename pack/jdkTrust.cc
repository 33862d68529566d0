/*
 * Walks a JDK's directory tree depth first, checking each file, directory and symbolic link
 * against the effective user with distrustOf and collecting at most a given number of findings.
 * checkJdkTrust turns the first few into a warning or an error.
 */
#include "pack/jdkTrust.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "util/fileHandles.h"
#include "util/pathServices.h"
#include "util/posixFile.h"
#include "util/strings.h"
#include "util/trust.h"

namespace {

class jdkWalk {
 public:
  explicit jdkWalk(size_t most) : most(most) {}

  // Checks the entry `name` of the directory open at `directoryFd`, shown
  // as `path`, and what lies under it.
  void check(int directoryFd, const char* name, const std::string& path) {
    // Once the list is full, the rest of the tree is not visited.
    if (found.size() >= most) return;
    struct stat status;
    if (fstatat(directoryFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISLNK(status.st_mode)) {
      // A link of neither the effective user nor root is itself a finding, whatever it leads to.
      if (status.st_uid != user && status.st_uid != 0)
        note(path, "is a symbolic link of user " +
                       std::to_string((unsigned long)status.st_uid));
      // What it leads to is checked, not walked: it lies elsewhere.
      if (fstatat(directoryFd, name, &status, 0) != 0) return;
    }
    std::string reason = distrustOf(status, user);
    if (!reason.empty()) note(path, reason);
    if (!S_ISDIR(status.st_mode)) return;
    // O_NOFOLLOW makes this open fail for a link to a directory, so such a directory is checked
    // above but its content is not walked.
    fileDescriptor fd(
        openFileAt(directoryFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    if (!fd.valid()) return;
    std::vector<std::string> names = listDirectoryNames(fd.get());
    // In name order, so that the same JDK is always reported the same way.
    std::sort(names.begin(), names.end());
    for (const std::string& entryName : names)
      check(fd.get(), entryName.c_str(), path + "/" + entryName);
  }

  std::vector<std::string> found;

 private:
  void note(const std::string& path, const std::string& reason) {
    if (found.size() < most) found.push_back("'" + path + "' " + reason);
  }

  size_t most;
  uid_t user = geteuid();
};

}  // namespace

std::vector<std::string> findUntrustedJdkFiles(const std::string& home,
                                               size_t most) {
  jdkWalk walk(most);
  walk.check(AT_FDCWD, home.c_str(), home);
  return walk.found;
}

std::string checkJdkTrust(const std::string& home, bool allowed) {
  const size_t kShown = 3;
  // One more than is shown is asked for, so that more than three findings can be told apart. With
  // five, the walk stops at four, and the list shows three followed by "; ...".
  std::vector<std::string> found = findUntrustedJdkFiles(home, kShown + 1);
  if (found.empty()) return "";
  std::string list;
  for (size_t i = 0; i < found.size() && i < kShown; i++)
    list += (i ? "; " : "") + found[i];
  if (found.size() > kShown) list += "; ...";
  std::string text = "the JDK '" + home +
                     "' can be changed by other users: " + list +
                     ". Its tools would run as you and its files would go "
                     "into the program";
  if (allowed) return "warning: " + text + " (--allow-untrusted-jdk)";
  throwMessage(
      "--runtime: %s. Make it yours or root's and writable by nobody else "
      "(chmod -R go-w), or pack all the same with --allow-untrusted-jdk",
      text.c_str());
}
