#include "config/configSource.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "util/pathTrust.h"
#include "util/posixFile.h"
#include "util/strings.h"
#include "util/trust.h"

namespace {

// Why the symbolic link `name` names (relative to `directoryFd`) cannot be
// trusted, or "" when it can or is no link. Whoever owns a link decides
// where it leads: in a shared directory another user's link could lead the
// launcher to any file that user chooses, so it must be the user's or
// root's, like the file itself.
std::string distrustOfLink(int directoryFd, const char* name) {
  struct stat link;
  if (fstatat(directoryFd, name, &link, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(link.st_mode))
    return "";
  uid_t user = geteuid();
  if (link.st_uid == user || link.st_uid == 0) return "";
  return "is a symbolic link of user " +
         std::to_string((unsigned long)link.st_uid);
}

[[noreturn]] void refuse(const char* path, const std::string& reason,
                         bool directory) {
  throwMessage("%s", refusalMessage(path, reason, directory).c_str());
}

// The refusal to use `shown` as `what` for the reason `distrust`.
[[noreturn]] void refuseUse(const std::string& shown, const std::string& what,
                            const pathDistrust& distrust) {
  std::string message = "Refusing to use the " + what + " '" + shown +
                        "': it " + distrust.reason + ". ";
  if (!distrust.writable.empty())
    message += "If it is yours, run: " +
               removeWritePermissionCommand(distrust.writable);
  else
    message += "Only files of your own or of root are used.";
  throwMessage("%s", message.c_str());
}

}  // namespace

std::string refusalMessage(const char* path, const std::string& reason,
                           bool directory) {
  std::string message = std::string("Refusing to read the configuration ") +
                        (directory ? "directory '" : "'") + path + "': it " +
                        reason + ". ";
  // Only the owner can take the permission away; an entry of another
  // user stays refused whatever its mode.
  if (reason.find("writable") != std::string::npos)
    return message +
           "If it is yours, run: " + removeWritePermissionCommand(path);
  return message + "Only configurations of your own or of root are read.";
}

std::string readConfigurationFile(int directoryFd, const char* name,
                                  const char* shown) {
  std::string linkDistrust = distrustOfLink(directoryFd, name);
  if (!linkDistrust.empty()) refuse(shown, linkDistrust, false);
  // Without O_NONBLOCK, opening a FIFO would wait for a writer forever; it
  // changes nothing for a regular file.
  fileDescriptor fd(openFileAt(directoryFd, name, O_RDONLY | O_NONBLOCK));
  struct stat status;
  if (!fd.valid() || fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
    throwMessage("Unable to open '%s'", shown);
  std::string distrust = distrustOf(status, geteuid());
  if (!distrust.empty()) refuse(shown, distrust, false);
  std::string text;
  if (!readAll(fd.get(), &text))
    throwMessage("Unable to read '%s': %s", shown, strerror(errno));
  return text;
}

fileDescriptor openConfigurationDirectory(const char* path) {
  std::string linkDistrust = distrustOfLink(AT_FDCWD, path);
  if (!linkDistrust.empty()) refuse(path, linkDistrust, true);
  fileDescriptor fd(openFile(path, O_RDONLY | O_DIRECTORY));
  struct stat status;
  if (!fd.valid() || fstat(fd.get(), &status) != 0) return fileDescriptor();
  std::string distrust = distrustOf(status, geteuid());
  if (!distrust.empty()) refuse(path, distrust, true);
  return fd;
}

void checkNamedPath(pathTrust& trust, const char* path, const char* what) {
  pathDistrust distrust = trust.ofNamedPath(path);
  if (!distrust.reason.empty()) refuseUse(path, what, distrust);
}

fileDescriptor openClassPathDirectory(pathTrust& trust, const char* path,
                                      const char* what) {
  std::string use = std::string(what) + " directory";
  // A missing directory adds nothing: nothing to check.
  struct stat link;
  if (lstat(path, &link) != 0) return fileDescriptor();
  checkNamedPath(trust, path, use.c_str());
  fileDescriptor fd(openFile(path, O_RDONLY | O_DIRECTORY));
  struct stat status;
  if (!fd.valid() || fstat(fd.get(), &status) != 0) return fileDescriptor();
  // The directory listed is the directory checked.
  std::string distrust = distrustOf(status, trust.getUser());
  if (!distrust.empty())
    refuseUse(path, use,
              {distrust, distrust.find("writable") != std::string::npos
                             ? std::string(path)
                             : std::string()});
  return fd;
}

void checkListedEntry(pathTrust& trust, int directoryFd,
                      const std::string& directory, const char* name,
                      const char* what) {
  pathDistrust distrust = trust.ofListedEntry(directoryFd, directory, name);
  if (!distrust.reason.empty())
    refuseUse(
        directory == "/" ? "/" + std::string(name) : directory + "/" + name,
        what, distrust);
}
