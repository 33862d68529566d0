/*
 * Turns a forked child into a detached background process, and starts or judges programs from it.
 * becomeBackgroundProcess needs its order: the kept descriptor moves above 2 before /dev/null is
 * duplicated onto 0 to 2, which would otherwise overwrite it. The sweep of inherited descriptors
 * runs only after that, so it spares the moved number.
 */
#include "util/backgroundProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "util/directoryEntries.h"

namespace {

// Closes every descriptor of this process from 3 on but `kept`.
void closeInheritedDescriptors(int kept) {
  std::vector<directoryEntry> entries;
  // When neither directory can be listed, nothing is closed.
  if (!readDirectory("/proc/self/fd", &entries) &&
      !readDirectory("/dev/fd", &entries))
    return;
  // (The listing's own descriptor is among them, closed already.)
  for (const directoryEntry& entry : entries) {
    char* end;
    long fd = strtol(entry.name.c_str(), &end, 10);
    // Only names that parse wholly as a number count, such as "7"; "." and ".." fail the check.
    if (!*end && end != entry.name.c_str() && fd >= 3 && fd != kept)
      close((int)fd);
  }
}

}  // namespace

bool becomeBackgroundProcess(int* kept, int niceness) {
  setsid();
  if (*kept >= 0 && *kept < 3) {
    // Takes the lowest free number at or above 3, marked close-on-exec.
    int moved = fcntl(*kept, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    close(*kept);
    *kept = moved;
  }
  // Not close-on-exec: these are the standard streams of what it starts.
  int nothing;
  do {
    nothing = open("/dev/null", O_RDWR);
  } while (nothing < 0 && errno == EINTR);
  if (nothing < 0) return false;
  for (int fd = 0; fd < 3; fd++) {
    // When open returned a free standard number, say 0 because stdin was closed, that slot already
    // holds /dev/null and is left as it is.
    if (fd == nothing) continue;
    int result;
    do {
      result = dup2(nothing, fd);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return false;
  }
  // Kept open when it took a standard stream's number.
  if (nothing > 2) close(nothing);
  closeInheritedDescriptors(*kept);
  for (int signal = 1; signal < NSIG; signal++) {
    struct sigaction action;
    if (sigaction(signal, nullptr, &action) == 0 &&
        action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL)
      ::signal(signal, SIG_DFL);
  }
  ::signal(SIGCHLD, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setpriority(PRIO_PROCESS, 0, niceness);
  return true;
}

void endChildAfter(const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    _exit(1);
  }
  _exit(0);
}

int runAndWait(char* const* argv) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    execv(argv[0], argv);
    _exit(127);
  }
  int status = -1;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

bool wasStoppedFromOutside(int status) {
  for (int signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
    if (WIFSIGNALED(status) && WTERMSIG(status) == signal) return true;
    // Java ends on these signals with 128 plus the signal, for example 143 for SIGTERM.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) return true;
  }
  return false;
}
