/*
 * Keeps the user's cache from growing without bound. recordProgramUse writes or refreshes a
 * program directory's record at each launch. sweepOrphanedPrograms walks the cache root through
 * descriptors opened without following a final link. It removes a directory only when its record
 * is old, the directory's name matches the recorded path, that path is gone and every lock in it
 * can be taken; the locks that claimWhole gathers stay held until removeTree returns.
 */
#include "util/programCacheSweep.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "util/directoryEntries.h"
#include "util/fileHandles.h"
#include "util/inUseLock.h"
#include "util/pathText.h"
#include "util/posixFile.h"
#include "util/privateDirectory.h"
#include "util/removeTree.h"

const char kProgramRecord[] = ".program";

namespace {

// One day in seconds, the least gap between two writes of the same record.
const time_t kDay = 24 * 60 * 60;

int openDirectory(int parentFd, const std::string& name) {
  return openFileAt(parentFd, name.c_str(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
}

// The program path that the record in the directory open as `fd` holds,
// when the record is a regular file of the user's last changed before
// `before`; "" otherwise.
std::string oldRecordedProgram(int fd, time_t before) {
  fileDescriptor record(
      openFileAt(fd, kProgramRecord, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
  struct stat status;
  std::string text;
  // Each failed check yields "", which the sweep reads as keep: a record that is not the user's,
  // was changed since `before`, exceeds 64 KiB or lacks the final newline recordProgramUse writes
  // is never used.
  if (!record.valid() || fstat(record.get(), &status) != 0 ||
      !S_ISREG(status.st_mode) || !distrustOfOwn(status).empty() ||
      status.st_mtime >= before || status.st_size > 65536 ||
      !readAll(record.get(), &text) || !endsWith(text, "\n"))
    return "";
  // Drops the newline so the text compares with a path: "/opt/app\n" becomes "/opt/app".
  text.pop_back();
  return text;
}

// Takes the locks of every entry of the directory open as `fd` and of
// every file in its subdirectories into `held`; false when one is in use.
bool claimWhole(int fd, std::vector<fileDescriptor>* held) {
  std::vector<directoryEntry> entries;
  if (!readDirectory(fd, &entries)) return false;
  for (const directoryEntry& entry : entries) {
    // (A link or a socket cannot be opened, and so cannot be held.)
    fileDescriptor lock;
    // Only a lock refused with EWOULDBLOCK means in use; any other outcome leaves the entry unheld
    // and the walk goes on.
    if (claimUnused(fd, entry.name, &lock) == useClaim::inUse &&
        errno == EWOULDBLOCK)
      return false;
    if (lock.valid()) held->push_back(std::move(lock));
    fileDescriptor below(openDirectory(fd, entry.name));
    if (!below.valid()) continue;
    std::vector<directoryEntry> files;
    readDirectory(below.get(), &files);
    for (const directoryEntry& file : files) {
      // DT_UNKNOWN is let through because some file systems give no type in directory entries.
      if (file.type != DT_REG && file.type != DT_UNKNOWN) continue;
      fileDescriptor fileLock;
      if (claimUnused(below.get(), file.name, &fileLock) == useClaim::inUse &&
          errno == EWOULDBLOCK)
        return false;
      if (fileLock.valid()) held->push_back(std::move(fileLock));
    }
  }
  return true;
}

}  // namespace

void recordProgramUse(const std::string& directory,
                      const std::string& executable) {
  std::string path = directory + "/" + kProgramRecord;
  struct stat status;
  if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      readSmallFile(path) == executable + "\n") {
    // A record changed within the last day is left alone; an older one only has its times set to
    // now.
    if (status.st_mtime > time(nullptr) - kDay) return;
    utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    return;
  }
  // Missing, not a regular file or naming another path: the record is replaced without flushing,
  // and a failure is ignored.
  replaceFile(path, executable + "\n", false);
}

void sweepOrphanedPrograms(const std::string& root, const std::string& keep,
                           time_t now) {
  fileDescriptor rootFd(openDirectory(AT_FDCWD, root));
  std::vector<directoryEntry> entries;
  if (!rootFd.valid() || !readDirectory(rootFd.get(), &entries)) return;
  for (const directoryEntry& entry : entries) {
    if (entry.name == keep ||
        (entry.type != DT_DIR && entry.type != DT_UNKNOWN))
      continue;
    fileDescriptor fd(openDirectory(rootFd.get(), entry.name));
    struct stat status;
    if (!fd.valid() || fstat(fd.get(), &status) != 0 ||
        !distrustOfOwn(status).empty())
      continue;
    std::string program =
        oldRecordedProgram(fd.get(), now - kUnusedProgramLifetime);
    // The path must be absolute and hash to this directory's name, so a record copied into another
    // directory does not make that directory removable.
    if (program.empty() || program[0] != '/' ||
        programDirectoryName(program) != entry.name)
      continue;
    // Any result but ENOENT, whether the program is there or its state is unknown, keeps the
    // directory.
    if (lstat(program.c_str(), &status) == 0 || errno != ENOENT) continue;
    std::vector<fileDescriptor> held;
    // held lives across removeTree, so every lock lasts until the removal ends and is released
    // when the loop pass ends.
    if (claimWhole(fd.get(), &held)) removeTree(rootFd.get(), entry.name);
  }
}
