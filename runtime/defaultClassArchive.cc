#include "runtime/defaultClassArchive.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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
// file and puts it in place as `archive`.
void dump(const std::string& java, const std::string& archive) {
  std::string made = archive + "." + std::to_string(getpid()) + ".tmp";
  std::string option = "-XX:SharedArchiveFile=" + made;
  pid_t child = fork();
  if (child == 0) {
    execl(java.c_str(), java.c_str(), "-Xshare:dump", option.c_str(),
          (char*)nullptr);
    _exit(127);
  }
  int status = 1;
  if (child > 0)
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  struct stat result;
  if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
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
  setsid();
  int ended = processEndDescriptor(launch);
  if (fork() != 0) _exit(0);
  int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd < 3; fd++) dup2(nothing, fd);
  // No other descriptor of the launch is held, so that nobody waits for
  // its end on them (a pipe to the caller, a lock).
  int keep = ended >= 0 ? dup2(ended, 3) : -1;
  for (int fd = keep >= 0 ? 4 : 3; fd < 1024; fd++) close(fd);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE})
    ::signal(signal, SIG_DFL);
  waitForEnd(keep);
  setpriority(PRIO_PROCESS, 0, 19);
  if (stat(archive.c_str(), &status) != 0) dump(java, archive);
  _exit(0);
}
