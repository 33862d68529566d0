#include "runtime/cacheFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <vector>

#include "util/directoryEntries.h"
#include "util/inUseLock.h"
#include "util/pathText.h"
#include "util/posixFile.h"
#include "util/uniqueFile.h"

namespace {

const time_t kDay = 24 * 60 * 60;

// True for the files that stand for a finished state of a key: an archive,
// its check file, a failure note.
bool isFinishedName(const std::string& name) {
  return endsWith(name, ".jsa") || endsWith(name, ".jsa.ok") ||
         endsWith(name, ".failed") ||
         // The ahead-of-time caches of earlier versions of the launcher.
         endsWith(name, ".aot") || endsWith(name, ".aot.ok");
}

// True when `fd` is still the file that `path` names.
bool stillNamed(int fd, const std::string& path) {
  struct stat opened, named;
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

bool isCacheName(const std::string& name) {
  if (name.size() < 18 || name[16] != '.') return false;
  for (int i = 0; i < 16; i++)
    if (!isxdigit((unsigned char)name[i])) return false;
  return true;
}

std::string createUniqueCacheFile(const std::string& prefix) {
  std::string name = prefix + "XXXXXX";
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back(0);
  fileDescriptor fd(createUniqueFile(pattern.data()));
  return fd.valid() ? std::string(pattern.data()) : "";
}

bool hasContent(const std::string& path) {
  std::string found = fileSignature(path);
  return !found.empty() && found.rfind("0 ", 0) != 0;
}

bool isWhole(const std::string& file) {
  std::string found = fileSignature(file);
  return !found.empty() && readSmallFile(file + ".ok") == found + "\n";
}

bool installArchive(const std::string& made, const std::string& finalFile,
                    const std::string& directory, const std::string& key) {
  // The runtime writes the archive readable by all (0444 or 0644); like
  // every file of the cache it is the user's alone.
  if (!hasContent(made) || chmod(made.c_str(), 0600) != 0 ||
      rename(made.c_str(), finalFile.c_str()) != 0) {
    unlink(made.c_str());
    return false;
  }
  if (!replaceFile(finalFile + ".ok", fileSignature(finalFile) + "\n", false)) {
    unlink(finalFile.c_str());
    return false;
  }
  unlink((directory + "/" + key + ".failed").c_str());
  removeOtherKeys(directory, key);
  return true;
}

void removeOtherKeys(const std::string& directory, const std::string& key) {
  time_t dayAgo = time(nullptr) - kDay;
  std::vector<std::string> names = directoryNames(directory);
  // The archives that a running Java maps stay, with their check files,
  // for a later creation to remove; the locks are held while the others
  // go.
  std::vector<std::string> inUseKeys;
  std::vector<fileDescriptor> held;
  for (const std::string& name : names) {
    if (!isCacheName(name) || !endsWith(name, ".jsa") || startsWith(name, key))
      continue;
    fileDescriptor lock;
    if (claimUnused(AT_FDCWD, directory + "/" + name, &lock) == useClaim::inUse)
      inUseKeys.push_back(name.substr(0, 16));
    else
      held.push_back(std::move(lock));
  }
  for (const std::string& name : names) {
    if (!isCacheName(name)) continue;
    std::string path = directory + "/" + name;
    struct stat status;
    if (isFinishedName(name)) {
      bool inUse = false;
      for (const std::string& used : inUseKeys)
        inUse = inUse || startsWith(name, used);
      if (!startsWith(name, key) && !inUse) unlink(path.c_str());
    } else if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
               status.st_mtime < dayAgo) {
      unlink(path.c_str());
    }
  }
}

void removeLeftCreationFiles(const std::string& directory,
                             const std::string& key, const std::string& keep) {
  const std::string lists = key + ".classlist.creating.";
  const std::string archives = key + ".jsa.creating.";
  for (const std::string& name : directoryNames(directory)) {
    std::string path = directory + "/" + name;
    if ((startsWith(name, lists) || startsWith(name, archives)) && path != keep)
      unlink(path.c_str());
  }
}

bool failedRecently(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return false;
  time_t now = time(nullptr);
  return status.st_mtime <= now && status.st_mtime > now - kDay;
}

void noteFailure(const std::string& path) {
  replaceFile(path, "the creation of the class archive failed\n", false);
}

bool creationUnderway(const std::string& path) {
  fileDescriptor fd(openFile(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return false;
  return lockFile(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

fileDescriptor claimCreation(const std::string& path) {
  // The marker is made locked under a unique name and then linked to its
  // own, which fails if one is there: nobody ever finds it unlocked while
  // its creator lives.
  std::string name = path + ".XXXXXX";
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back(0);
  fileDescriptor fd(createUniqueFile(pattern.data()));
  if (!fd.valid()) return fileDescriptor();
  bool claimed = false;
  if (lockFile(fd.get(), LOCK_EX) == 0) {
    for (int attempt = 0; attempt < 2 && !claimed; attempt++) {
      if (link(pattern.data(), path.c_str()) == 0) {
        claimed = true;
        break;
      }
      if (errno != EEXIST) break;
      // One is there: held by a living creation, or left by one that was
      // killed, which is removed (if it is still the one named).
      fileDescriptor existing(
          openFile(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
      if (existing.valid()) {
        if (lockFile(existing.get(), LOCK_EX | LOCK_NB) != 0) break;
        if (stillNamed(existing.get(), path)) unlink(path.c_str());
      }
    }
  }
  unlink(pattern.data());
  return claimed ? std::move(fd) : fileDescriptor();
}
