#include "runtime/defaultClassArchive.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "runtime/cacheFiles.h"
#include "runtime/startupCacheKey.h"
#include "util/backgroundProcess.h"
#include "util/directoryEntries.h"
#include "util/fileHandles.h"
#include "util/pathText.h"

namespace {

// A descriptor that becomes readable when process `pid` ends, or -1 where
// the system has none (Linux before 5.3).
int processEndDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return (int)syscall(SYS_pidfd_open, pid, 0);
#else
  (void)pid;
  return -1;
#endif
}

// In the background process: waits for the end that `fd` reports.
void waitForEnd(int fd) {
  if (fd < 0) return;
  struct pollfd end = {fd, POLLIN, 0};
  while (poll(&end, 1, -1) < 0 && errno == EINTR) {
  }
}

// In the background process: removes what dumps that were killed left in
// `server` (their temporary archives), for the process that holds the
// dump's marker, when no other dump runs.
void removeLeftDumps(const std::string& server) {
  for (const std::string& name : directoryNames(server))
    if (startsWith(name, "classes.jsa.") && endsWith(name, ".tmp"))
      unlink((server + "/" + name).c_str());
}

// In the background process: runs `java -Xshare:dump` into a temporary
// file and puts it in place as `archive`, holding the marker
// `archive`.creating while it works; one dump at a time. The runtime's
// archive serves every launch of it, so the dump runs as the start-up
// cache's creation does, with none of the launch's own: without the option
// variables (whose agents, log files or -XX:SharedArchiveFile would act in
// it), and in "/", so that it holds no directory of the launch (a mount
// kept busy; relative paths in options resolving there). A dump that fails
// on its own leaves `archive`.failed, so that launches do not try again
// for a day; one stopped from outside (killed) leaves nothing, and the
// next launch tries again.
void dump(const std::string& java, const std::string& archive) {
  std::string marker = archive + ".creating";
  fileDescriptor held = claimCreation(marker);
  if (!held.valid()) return;
  struct stat result;
  if (stat(archive.c_str(), &result) == 0) {
    unlink(marker.c_str());
    return;
  }
  removeLeftDumps(directoryOf(archive));
  for (const char* name : vmOptionVariables::kNames) unsetenv(name);
  std::string made = archive + "." + std::to_string(getpid()) + ".tmp";
  int status = -1;
  if (chdir("/") == 0) {
    std::string option = "-XX:SharedArchiveFile=" + made;
    std::string program = java;
    std::string share = "-Xshare:dump";
    char* argv[] = {&program[0], &share[0], &option[0], nullptr};
    status = runAndWait(argv);
  }
  bool done = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              stat(made.c_str(), &result) == 0 && S_ISREG(result.st_mode) &&
              result.st_size > 0 && rename(made.c_str(), archive.c_str()) == 0;
  if (done)
    unlink((archive + ".failed").c_str());
  else if (!(status >= 0 && wasStoppedFromOutside(status)))
    noteFailure(archive + ".failed");
  unlink(made.c_str());
  unlink(marker.c_str());
}

}  // namespace

void createDefaultClassArchiveLater(const std::string& home) {
  std::string server = home + "/lib/server";
  std::string archive = server + "/classes.jsa";
  std::string java = home + "/bin/java";
  // One status call for a runtime that has its archive: what most
  // launches find.
  struct stat status;
  if (stat(archive.c_str(), &status) == 0 ||
      stat(server.c_str(), &status) != 0 ||
      faccessat(AT_FDCWD, server.c_str(), W_OK, AT_EACCESS) != 0 ||
      failedRecently(archive + ".failed") ||
      creationUnderway(archive + ".creating"))
    return;
  pid_t launch = getpid();
  fflush(nullptr);
  pid_t first = fork();
  if (first < 0) return;
  if (first > 0) {
    while (waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
    }
    return;
  }
  // The first child: the launch waits for it, so it is still there to be
  // watched. The second child is orphaned at once and is no child of the
  // Java that the launch becomes.
  endChildAfter([&] {
    int ended = processEndDescriptor(launch);
    if (fork() != 0) return;
    endChildAfter([&] {
      // No other descriptor of the launch is held, so that nobody waits for
      // its end on them (a pipe to the caller, a lock).
      if (!becomeBackgroundProcess(&ended, 19)) _exit(1);
      waitForEnd(ended);
      dump(java, archive);
    });
  });
}
