#include "carried/runtimeExtraction.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "archive/mappedFile.h"
#include "util/directoryEntries.h"
#include "util/fileHandles.h"
#include "util/inUseLock.h"
#include "util/parallelWork.h"
#include "util/pathText.h"
#include "util/posixFile.h"
#include "util/privateDirectory.h"
#include "util/removeTree.h"
#include "util/strings.h"

namespace {

// Written last into a finished extraction: the key, so that a directory
// of the right name made some other way is not taken for one.
const char kCheckFile[] = ".complete";

std::string reasonOf(int error) { return strerror(error); }

int openDirectoryAt(int parentFd, const char* name) {
  int fd;
  do {
    fd =
        openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A lock on the program's directory, released when it goes. Held shared by
// an extraction from making its temporary directory until it has locked
// that, and exclusively to install a runtime or to remove the temporary
// directories that no launch holds: none is taken for abandoned before its
// launch has locked it.
class directoryLock {
 public:
  directoryLock(int fd, int operation) : fd(fd) {
    held = lockFile(fd, operation) == 0;
  }
  ~directoryLock() {
    if (held) flock(fd, LOCK_UN);
  }
  directoryLock(const directoryLock&) = delete;
  directoryLock& operator=(const directoryLock&) = delete;
  bool isHeld() const { return held; }

 private:
  int fd;
  bool held;
};

// The index of the region, read from the program file and checked.
std::vector<runtimeEntry> readIndex(int fd, const char* program,
                                    const runtimeRegion& region) {
  std::string bytes(region.indexLength, '\0');
  ssize_t done = readAt(fd, &bytes[0], bytes.size(),
                        (off_t)(region.start + region.indexOffset));
  if (done < 0)
    throwMessage("Unable to read '%s': %s", program, strerror(errno));
  std::string damage =
      done < (ssize_t)bytes.size() ? "the file is cut short" : "";
  std::vector<runtimeEntry> entries;
  if (damage.empty())
    entries = parseRuntimeIndex(
        reinterpret_cast<const unsigned char*>(bytes.data()), region, &damage);
  if (!damage.empty())
    throwMessage("The Java runtime inside '%s' is damaged: %s", program,
                 damage.c_str());
  return entries;
}

// Why the extraction open as `runtimeFd` is not whole and the user's own,
// "" when it is: the check file names the key, and every entry is there,
// of its kind and size. The check file is marked in use (lockInUse) first,
// so that no launch removes it once it is found whole; that lock goes to
// `*inUse`.
std::string checkExtraction(int runtimeFd, const runtimeRegion& region,
                            const std::vector<runtimeEntry>& entries,
                            fileDescriptor* inUse) {
  struct stat status;
  if (fstat(runtimeFd, &status) != 0) return reasonOf(errno);
  std::string distrust = distrustOfOwn(status);
  if (!distrust.empty()) return "its directory " + distrust;
  fileDescriptor check(openat(runtimeFd, kCheckFile,
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!check.valid()) return "it has no check file: it was never finished";
  if (lockFile(check.get(), LOCK_SH | LOCK_NB) != 0)
    return "another launch is removing it";
  std::string text;
  if (fstat(check.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      !distrustOfOwn(status).empty() || !readAll(check.get(), &text) ||
      text != region.keyText() + "\n")
    return "its check file is not the one it wrote";
  for (const runtimeEntry& entry : entries) {
    if (fstatat(runtimeFd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
        0)
      return "'" + entry.name + "' is missing";
    bool kindFits =
        entry.directory
            ? S_ISDIR(status.st_mode)
            : S_ISREG(status.st_mode) && (uint64_t)status.st_size == entry.size;
    if (!kindFits) return "'" + entry.name + "' was changed";
    distrust = distrustOfOwn(status);
    if (!distrust.empty()) return "'" + entry.name + "' " + distrust;
  }
  *inUse = std::move(check);
  return "";
}

// What is found where an extraction belongs.
struct installedCheck {
  enum outcome { whole, missing, unusable };
  outcome found = missing;
  std::string reason;    // why it is unusable; "" otherwise
  fileDescriptor inUse;  // when whole: its lock from lockInUse
};

// Whether the extraction named `name` in the directory open as
// `directoryFd` is there and whole (checkExtraction).
installedCheck checkInstalled(int directoryFd, const std::string& name,
                              const runtimeRegion& region,
                              const std::vector<runtimeEntry>& entries) {
  installedCheck check;
  fileDescriptor runtime(openDirectoryAt(directoryFd, name.c_str()));
  if (!runtime.valid()) {
    if (errno == ENOENT) return check;
    check.reason = "its directory cannot be opened: " + reasonOf(errno);
  } else {
    check.reason =
        checkExtraction(runtime.get(), region, entries, &check.inUse);
  }
  check.found =
      check.reason.empty() ? installedCheck::whole : installedCheck::unusable;
  return check;
}

// One extraction in progress: its temporary directory, locked while it
// lives and removed unless installed.
class extraction {
 public:
  extraction(const char* program, const std::string& directory, int directoryFd,
             const runtimeRegion& region,
             const std::vector<runtimeEntry>& entries)
      : program(program),
        directory(directory),
        directoryFd(directoryFd),
        region(region) {
    // What a message names is the whole runtime, however early it fails.
    for (const runtimeEntry& entry : entries)
      if (!entry.directory) totalSize += entry.size;
  }
  ~extraction() { discard(); }
  extraction(const extraction&) = delete;
  extraction& operator=(const extraction&) = delete;

  // Extracts every entry of `entries` into a new temporary directory and
  // writes the check file. Throws naming the program and the reason.
  void run(const std::vector<runtimeEntry>& entries) {
    std::string pattern =
        directory + "/" + extractedRuntimeName(region) + ".XXXXXX";
    std::vector<char> made(pattern.begin(), pattern.end());
    made.push_back(0);
    {
      directoryLock making(directoryFd, LOCK_SH);
      if (!making.isHeld() || !mkdtemp(made.data())) fail(errno);
      temporaryName = baseName(made.data());
      fd.reset(openDirectoryAt(AT_FDCWD, made.data()));
      // The lock tells other launches that this directory is in use; it
      // goes with the descriptor when the launch ends, however it ends.
      if (!fd.valid() || flock(fd.get(), LOCK_EX | LOCK_NB) != 0) fail(errno);
    }
    for (const runtimeEntry& entry : entries) create(entry);

    mappedFile mapped(program);
    if (!mapped.holds(region.start, region.length))
      throwMessage(
          "The Java runtime inside '%s' is damaged: the file is cut short",
          program);
    std::string damage =
        inflateRuntimeChunks(mapped.data() + region.start, region.length,
                             entries, region.chunkSize, workThreads(),
                             [&](size_t index, uint64_t offset,
                                 const unsigned char* data, size_t length) {
                               writeChunk(entries[index], offset, data, length);
                             });
    if (!damage.empty())
      throwMessage("The Java runtime inside '%s' is damaged: %s", program,
                   damage.c_str());
    fileDescriptor check(
        openat(fd.get(), kCheckFile,
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    std::string text = region.keyText() + "\n";
    if (!check.valid() || !writeAll(check.get(), text.data(), text.size()) ||
        check.close() != 0)
      fail(errno);
  }

  const std::string& name() const { return temporaryName; }
  int descriptor() const { return fd.get(); }
  // Called once the directory has been renamed into place.
  void forget() { temporaryName.clear(); }
  // Removes the temporary directory now.
  void discard() {
    if (!temporaryName.empty())
      removeTree(AT_FDCWD, directory + "/" + temporaryName);
    temporaryName.clear();
  }

  [[noreturn]] void fail(int error) { failWith(reasonOf(error)); }
  [[noreturn]] void failWith(const std::string& reason) {
    throwMessage(
        "Unable to extract the Java runtime inside '%s' into '%s' "
        "(it needs %llu MB): %s",
        program, directory.c_str(),
        (unsigned long long)((totalSize + (1 << 20) - 1) >> 20),
        reason.c_str());
  }

 private:
  uint64_t totalSize = 0;  // of the runtime's files
  void create(const runtimeEntry& entry) {
    const char* name = entry.name.c_str();
    if (entry.directory) {
      if (mkdirat(fd.get(), name, 0700) != 0 ||
          fchmodat(fd.get(), name, 0700, 0) != 0)
        fail(errno);
      return;
    }
    mode_t mode = entry.executable ? 0700 : 0600;
    fileDescriptor file(
        openat(fd.get(), name,
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    // The mode is set whatever the umask: an executable must stay one.
    if (!file.valid() || fchmod(file.get(), mode) != 0 || file.close() != 0)
      fail(errno);
  }

  // Writes one checked chunk; throws as fail does. Runs on several threads
  // at once: it reads only what no thread changes while they run.
  void writeChunk(const runtimeEntry& entry, uint64_t offset,
                  const unsigned char* data, size_t length) {
    fileDescriptor file(openat(fd.get(), entry.name.c_str(),
                               O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) fail(errno);
    const unsigned char* at = data;
    size_t left = length;
    while (left > 0) {
      ssize_t done =
          pwrite(file.get(), at, left, (off_t)(offset + (at - data)));
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) fail(done < 0 ? errno : EIO);
      at += done;
      left -= (size_t)done;
    }
    if (file.close() != 0) fail(errno);
  }

  const char* program;
  std::string directory;
  int directoryFd;
  const runtimeRegion& region;
  std::string temporaryName;
  fileDescriptor fd;
};

// True for the names of what extraction puts in the program's directory:
// runtimes ("runtime-<key>") and their temporary directories
// ("runtime-<key>.XXXXXX"). Nothing else there is touched: the start-up
// cache keeps its files in the same directory.
bool isRuntimeName(const std::string& name) {
  return startsWith(name, "runtime-");
}

bool isTemporaryName(const std::string& name) {
  return isRuntimeName(name) && name.find('.') != std::string::npos;
}

// Removes the runtimes of other keys than `keep` (none when `keep` is "")
// that no launch holds in use (their check file's lock) and the temporary
// directories that no launch holds any more, of `entries`, the listing of
// the directory open as `directoryFd`. Only under the directory's
// exclusive lock.
void removeOthers(int directoryFd, const std::vector<directoryEntry>& entries,
                  const std::string& keep) {
  for (const directoryEntry& entry : entries) {
    const std::string& name = entry.name;
    if (!isRuntimeName(name) || name == keep) continue;
    if (isTemporaryName(name)) {
      // A launch that is gone, however it ended, holds no lock.
      fileDescriptor temporary(openDirectoryAt(directoryFd, name.c_str()));
      if (!temporary.valid() || flock(temporary.get(), LOCK_EX | LOCK_NB) != 0)
        continue;  // another launch is extracting there
      removeTree(directoryFd, name);
    } else if (!keep.empty()) {
      // A running Java keeps its runtime: a later launch removes it.
      fileDescriptor held;
      if (claimUnused(directoryFd, name + "/" + kCheckFile, &held) !=
          useClaim::inUse)
        removeTree(directoryFd, name);
    }
  }
}

// Removes the temporary directories of extractions whose launch is gone
// (killed, or a clean-up that failed), and the runtimes of keys other than
// `keep` that launches running when it was extracted kept, which a launch
// that found its runtime in place would otherwise leave beside it for
// good. A listing, and only where one is found, the directory's lock.
void removeAbandonedExtractions(int directoryFd, const std::string& keep) {
  std::vector<directoryEntry> entries;
  readDirectory(directoryFd, &entries);
  bool found = false;
  for (const directoryEntry& entry : entries)
    found = found || (isRuntimeName(entry.name) && entry.name != keep);
  if (!found) return;
  directoryLock cleaning(directoryFd, LOCK_EX);
  if (cleaning.isHeld() && readDirectory(directoryFd, &entries))
    removeOthers(directoryFd, entries, keep);
}

}  // namespace

std::string extractedRuntimeName(const runtimeRegion& region) {
  return "runtime-" + region.keyText();
}

extractedRuntime provideExtractedRuntime(const char* program,
                                         const runtimeRegion& region,
                                         const std::string& directory) {
  // The index first: a damaged program makes nothing.
  fileDescriptor programFd(openFile(program, O_RDONLY));
  if (!programFd.valid())
    throwMessage("Unable to open '%s': %s", program, strerror(errno));
  std::vector<runtimeEntry> entries =
      readIndex(programFd.get(), program, region);
  programFd.reset();

  // What lies there is handed to Java: the directory and the user's cache
  // directory above it must be the user's alone. A whole extraction is
  // used as it lies, also where the user can no longer write (a read-only
  // mount, mode 0500): only making one needs to.
  std::string name = extractedRuntimeName(region);
  extractedRuntime result;
  result.home = directory + "/" + name;
  if (prepareProgramCacheDirectory(directory, directoryUse::reading).empty()) {
    fileDescriptor directoryFd(openDirectoryAt(AT_FDCWD, directory.c_str()));
    installedCheck found;
    if (directoryFd.valid())
      found = checkInstalled(directoryFd.get(), name, region, entries);
    if (found.found == installedCheck::whole) {
      result.inUse = std::move(found.inUse);
      removeAbandonedExtractions(directoryFd.get(), name);
      result.note = "in place";
      return result;
    }
  }
  std::string refusal = prepareProgramCacheDirectory(directory);
  if (!refusal.empty())
    throwMessage(
        "Unable to use the Java runtime inside '%s': %s; set XDG_CACHE_HOME "
        "to a directory of your own",
        program, refusal.c_str());
  fileDescriptor directoryFd(openDirectoryAt(AT_FDCWD, directory.c_str()));
  if (!directoryFd.valid())
    throwMessage("Unable to use the Java runtime inside '%s': '%s': %s",
                 program, directory.c_str(), strerror(errno));

  struct statvfs system;
  if (fstatvfs(directoryFd.get(), &system) == 0 && (system.f_flag & ST_NOEXEC))
    throwMessage(
        "Unable to use the Java runtime inside '%s': '%s' lies on a "
        "file system mounted noexec, from which it cannot run; set "
        "XDG_CACHE_HOME to a directory elsewhere",
        program, directory.c_str());

  extraction made(program, directory, directoryFd.get(), region, entries);
  try {
    made.run(entries);
  } catch (...) {
    made.discard();
    // Nothing of this launch stays: the program's directory goes too when
    // it holds nothing else.
    rmdir(directory.c_str());
    throw;
  }

  // Put in place under the directory's lock, so that checking what is
  // there and replacing it are one step for concurrent launches.
  directoryLock installing(directoryFd.get(), LOCK_EX);
  if (!installing.isHeld()) made.fail(errno);
  installedCheck now = checkInstalled(directoryFd.get(), name, region, entries);
  if (now.found == installedCheck::whole) {
    result.inUse = std::move(now.inUse);
    result.note = "in place (extracted by another launch at the same time)";
  } else {
    if (now.found == installedCheck::unusable &&
        !removeTree(directoryFd.get(), name))
      made.fail(errno);
    if (renameat(directoryFd.get(), made.name().c_str(), directoryFd.get(),
                 name.c_str()) != 0)
      made.fail(errno);
    made.forget();
    result.inUse = lockInUse(directoryFd.get(), name + "/" + kCheckFile);
    result.madeNow = true;
    result.note = now.found == installedCheck::missing
                      ? "extracted"
                      : "extracted again (" + now.reason + ")";
    std::vector<directoryEntry> listing;
    if (readDirectory(directoryFd.get(), &listing))
      removeOthers(directoryFd.get(), listing, name);
  }
  return result;
}
