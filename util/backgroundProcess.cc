#include "util/backgroundProcess.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "util/fileHandles.h"

namespace {

// Closes every descriptor of this process from 3 on but `kept`.
void closeInheritedDescriptors(int kept) {
  std::vector<int> open;
  {
    directoryStream listing(opendir("/proc/self/fd"));
    if (!listing) listing.reset(opendir("/dev/fd"));
    if (!listing) return;
    int own = dirfd(listing.get());
    while (const struct dirent* entry = readdir(listing.get())) {
      char* end;
      long fd = strtol(entry->d_name, &end, 10);
      if (*end || end == entry->d_name || fd < 3 || fd == kept || fd == own)
        continue;
      open.push_back((int)fd);
    }
  }
  for (int fd : open) close(fd);
}

}  // namespace

void becomeBackgroundProcess(int kept, int niceness) {
  setsid();
  int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd < 3; fd++) dup2(nothing, fd);
  closeInheritedDescriptors(kept);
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
