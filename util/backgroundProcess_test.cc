#include "util/backgroundProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// True when `fd` is open on /dev/null and stays open across an exec.
bool isInheritedNull(int fd) {
  struct stat null, status;
  if (stat("/dev/null", &null) != 0 || fstat(fd, &status) != 0) return false;
  int flags = fcntl(fd, F_GETFD);
  return S_ISCHR(status.st_mode) && status.st_rdev == null.st_rdev &&
         flags >= 0 && !(flags & FD_CLOEXEC);
}

// Forks a child that closes the standard streams in `closed` (a bit per
// stream), opens a pipe, becomes a background process keeping the pipe's
// write end, and ends with 0 when its standard streams are /dev/null,
// inherited by what it starts, it leads its own session, and the kept pipe
// end is still open (moved above the standard streams). Returns the wait
// status.
int childStatusWithClosedStreams(int closed) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    for (int fd = 0; fd < 3; fd++)
      if (closed & (1 << fd)) close(fd);
    int ends[2];
    if (pipe(ends) != 0) _exit(10);
    int kept = ends[1];
    if (!becomeBackgroundProcess(&kept, 0)) _exit(11);
    for (int fd = 0; fd < 3; fd++)
      if (!isInheritedNull(fd)) _exit(20 + fd);
    if (kept < 3 || getsid(0) != getpid()) _exit(12);
    // The kept descriptor is still the pipe's write end; its read end, not
    // kept, is closed.
    struct stat status;
    if (fstat(kept, &status) != 0 || !S_ISFIFO(status.st_mode) ||
        (fcntl(kept, F_GETFL) & O_ACCMODE) != O_WRONLY)
      _exit(13);
    if (ends[0] > 2 && fcntl(ends[0], F_GETFD) >= 0) _exit(14);
    _exit(0);
  }
  int status = -1;
  while (waitpid(child, &status, 0) < 0) {
  }
  return status;
}

}  // namespace

// Whichever standard streams the launch was started without, the
// background process ends with all three on /dev/null (not close-on-exec,
// so that the program it runs has them), and the descriptor it keeps, which
// may have taken a standard stream's number, still works above them.
TEST(backgroundProcess, standardStreamsAreNullWhateverTheLaunchLacked) {
  for (int closed : {0, 1, 2, 4, 3, 7}) {
    SCOPED_TRACE(closed);
    int status = childStatusWithClosedStreams(closed);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
  }
}
