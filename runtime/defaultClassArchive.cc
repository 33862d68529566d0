#include "runtime/defaultClassArchive.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "runtime/startupCacheKey.h"
#include "util/backgroundProcess.h"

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

// In the background process: runs `java -Xshare:dump` into a temporary
// file and puts it in place as `archive`. The runtime's archive serves
// every launch of it, so the dump runs as the start-up cache's creation
// does, with none of the launch's own: without the option variables (whose
// agents, log files or -XX:SharedArchiveFile would act in it), and in "/",
// so that it holds no directory of the launch (a mount kept busy; relative
// paths in options resolving there).
void dump(const std::string& java, const std::string& archive) {
  for (const char* name : vmOptionVariables::kNames) unsetenv(name);
  if (chdir("/") != 0) return;
  std::string made = archive + "." + std::to_string(getpid()) + ".tmp";
  std::string option = "-XX:SharedArchiveFile=" + made;
  std::string program = java;
  std::string share = "-Xshare:dump";
  char* argv[] = {&program[0], &share[0], &option[0], nullptr};
  int status = runAndWait(argv);
  struct stat result;
  if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
      stat(made.c_str(), &result) == 0 && S_ISREG(result.st_mode) &&
      result.st_size > 0 && rename(made.c_str(), archive.c_str()) == 0)
    return;
  unlink(made.c_str());
}

}  // namespace

void createDefaultClassArchiveLater(const std::string& home) {
  std::string archive = home + "/lib/server/classes.jsa";
  std::string java = home + "/bin/java";
  struct stat status;
  if (stat(archive.c_str(), &status) == 0 ||
      stat((home + "/lib/server").c_str(), &status) != 0)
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
      if (stat(archive.c_str(), &status) != 0) dump(java, archive);
    });
  });
}
