#include "runtime/cacheCreation.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "runtime/cacheFiles.h"
#include "util/backgroundProcess.h"
#include "util/fileHandles.h"
#include "util/posixFile.h"

namespace {

// Cuts `list` after its last line feed: a runtime killed while writing
// leaves a partial line, which the dump would refuse. False when no whole
// line is left.
bool keepWholeLines(const std::string& list) {
  std::string text;
  if (!readWholeFile(list, &text)) return false;
  size_t last = text.rfind('\n');
  if (last == std::string::npos) return false;
  if (last + 1 == text.size()) return true;
  return truncate(list.c_str(), (off_t)(last + 1)) == 0;
}

// Blocks until every write end of the pipe `fd` reads from is closed.
void waitForEnd(int fd) {
  char byte;
  while (true) {
    ssize_t got = read(fd, &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR)) return;
  }
}

// The background process itself; never returns.
[[noreturn]] void create(const archiveCreation& job, int endOfLaunch) {
  // What the launch held open (in process, the application's own files
  // and sockets) must not stay open for as long as the creation runs.
  if (!becomeBackgroundProcess(&endOfLaunch, 10)) {
    unlink(job.listFile.c_str());
    _exit(1);
  }
  if (endOfLaunch >= 0) waitForEnd(endOfLaunch);

  std::string finalFile = job.directory + "/" + job.key + ".jsa";
  std::string marker = job.directory + "/" + job.key + ".creating";
  fileDescriptor held = claimCreation(marker);
  if (!held.valid()) {
    unlink(job.listFile.c_str());
    _exit(0);
  }
  if (isWhole(finalFile)) {
    // Another creation finished between this launch's look and the claim:
    // the marker this process just linked goes, as on every way out.
    unlink(marker.c_str());
    unlink(job.listFile.c_str());
    _exit(0);
  }
  removeLeftCreationFiles(job.directory, job.key, job.listFile);
  std::string made = finalFile + ".creating." + std::to_string(getpid());
  bool done = false;
  // A dump that was stopped from outside (killed, or ended with the
  // session) says nothing about the archive: a later launch tries again.
  bool stopped = false;
  if (keepWholeLines(job.listFile)) {
    std::vector<std::string> arguments = job.command;
    arguments.push_back("-XX:SharedClassListFile=" + job.listFile);
    arguments.push_back("-XX:SharedArchiveFile=" + made);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    for (const std::string& name : job.unset) unsetenv(name.c_str());
    int status = runAndWait(argv.data());
    stopped = status >= 0 && wasStoppedFromOutside(status);
    done = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           installArchive(made, finalFile, job.directory, job.key);
  }
  if (!done && !stopped) noteFailure(job.directory + "/" + job.key + ".failed");
  unlink(made.c_str());
  unlink(marker.c_str());
  // The list goes last: once it is gone, nothing of this creation is left.
  unlink(job.listFile.c_str());
  _exit(0);
}

}  // namespace

void startCreation(const archiveCreation& creation) {
  // In process, the creation learns that this process has ended when the
  // write end of this pipe closes: it stays open (close-on-exec, so a
  // restart of the launcher closes it too) until then.
  int ends[2] = {-1, -1};
  if (creation.waitForThisProcess && pipe2(ends, O_CLOEXEC) != 0) {
    unlink(creation.listFile.c_str());
    return;
  }
  fflush(nullptr);
  // Forked twice, so that the creation is nobody's child here: this
  // process neither waits for it nor hears of its end.
  pid_t middle = fork();
  if (middle == 0) {
    endChildAfter([&] {
      if (ends[1] >= 0) close(ends[1]);
      pid_t creator = fork();
      if (creator == 0) {
        endChildAfter([&] {
          try {
            create(creation, ends[0]);
          } catch (...) {
            unlink(creation.listFile.c_str());  // however it ends
            throw;
          }
        });
      }
      if (creator < 0) _exit(1);
    });
  }
  if (ends[0] >= 0) close(ends[0]);
  // (Another part of the process that reaps every child may take the
  // middle one first: then it is taken to have worked.)
  int status = 0;
  if (middle > 0) {
    while (waitpid(middle, &status, 0) < 0) {
      if (errno != EINTR) {
        status = 0;
        break;
      }
    }
  }
  if (middle < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (ends[1] >= 0) close(ends[1]);
    unlink(creation.listFile.c_str());
  }
}
