/*
 * Runs a program as a child with posix_spawn and gathers what it prints. runCommand makes two
 * close-on-exec pipes, has the child's standard output and error duplicated onto their write ends
 * and its standard input opened on /dev/null, then closes the parent's own write ends. It drains
 * both read ends with poll until each reaches end of file, and last reaps the child to turn its
 * wait status into one number. firstLine picks a line out of such output for messages.
 */
#include "pack/childCommand.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "util/fileHandles.h"

extern char** environ;

namespace {

// A pipe whose ends close with their holders.
struct pipeEnds {
  fileDescriptor read, write;
  bool open() {
    int ends[2];
    if (pipe(ends) != 0) return false;
    read.reset(ends[0]);
    write.reset(ends[1]);
    // Only the child's standard output and error take them.
    return fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 &&
           fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0;
  }
};

}  // namespace

commandResult runCommand(const std::vector<std::string>& argv) {
  commandResult result;
  pipeEnds out, err;
  // When a pipe cannot be made, status keeps its default of -1 and err carries the system's
  // reason.
  if (!out.open() || !err.open()) {
    result.err = strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
  std::vector<char*> arguments;
  for (const std::string& argument : argv)
    arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_t pid;
  // arguments[0] goes to posix_spawn, not posix_spawnp, so it is used as a path and PATH is not
  // searched; the c_str pointers stay valid because argv outlives the call.
  int spawned = posix_spawn(&pid, arguments[0], &actions, nullptr,
                            arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copies of the write ends now: while it still holds one, read never
  // sees end of file on that pipe, even after the child exits.
  out.write.reset();
  err.write.reset();
  if (spawned != 0) {
    result.err = "cannot run '" + argv[0] + "': " + strerror(spawned);
    return result;
  }
  // Both pipes are drained together, so that a child that fills one while
  // nobody reads it never stalls.
  struct pollfd ends[2] = {{out.read.get(), POLLIN, 0},
                           {err.read.get(), POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (poll(ends, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; i++) {
      if (ends[i].fd < 0 || !ends[i].revents) continue;
      char buffer[65536];
      ssize_t got = read(ends[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      // A read of 0 (end of file) or a failure retires that pipe; a negative fd makes poll ignore
      // the entry, and the loop ends once both are retired.
      if (got <= 0) {
        ends[i].fd = -1;
        open--;
      } else {
        texts[i]->append(buffer, (size_t)got);
      }
    }
  }
  int status = 0;
  // If waitpid fails for a reason other than EINTR, the collected output is returned with status
  // still -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  // A child killed by signal 9 gives 128 + 9 = 137; a stopped or otherwise reported status gives
  // -1.
  result.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                  : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                        : -1;
  return result;
}

std::string firstLine(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A line of only spaces, tabs and carriage returns counts as blank, so for "\n \r\nerror:
    // x\r\n" the result is "error: x", its trailing carriage return dropped.
    if (line.find_first_not_of(" \t\r") != std::string::npos) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    start = end + 1;
  }
  return "";
}
