#include "util/terminationSignals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/support/testSupport.h"

namespace {

// Runs `body` in a child process and returns how it ended: 128 + N for
// signal N, else its exit status.
int inChild(const std::function<void()>& body) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

void setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

// A termination signal removes every registered file, and the process
// still ends by that signal, so that its parent sees what happened.
TEST(terminationSignals, removeTheRegisteredFilesAndEndByTheSignal) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    scratchDirectory scratch;
    for (const char* name : {"a", "b", "kept", "forgotten"})
      writeFile(scratch / name, "secret");
    int ended = inChild([&] {
      setDisposition(signal, SIG_DFL);
      for (const char* name : {"a", "forgotten", "b"})
        removeOnTermination((scratch / name).c_str());
      forgetOnTermination((scratch / "forgotten").c_str());
      raise(signal);
      _exit(0);
    });
    EXPECT_EQ(128 + signal, ended);
    EXPECT_EQ((std::vector<std::string>{"forgotten", "kept"}),
              directoryEntries(scratch.path()));
  }
}

// A signal that the process was started with ignored (nohup) stays
// ignored: it ends nothing and removes nothing.
TEST(terminationSignals, anIgnoredSignalStaysIgnored) {
  scratchDirectory scratch;
  writeFile(scratch / "a", "secret");
  int ended = inChild([&] {
    setDisposition(SIGHUP, SIG_IGN);
    removeOnTermination((scratch / "a").c_str());
    raise(SIGHUP);
    _exit(7);
  });
  EXPECT_EQ(7, ended);
  EXPECT_TRUE(fileExists(scratch / "a"));
}

// While held, a termination signal waits: a file made and registered in
// that time is removed when the signal comes through.
TEST(terminationSignals, aHeldSignalWaitsForTheRegistration) {
  scratchDirectory scratch;
  int ended = inChild([&] {
    setDisposition(SIGTERM, SIG_DFL);
    {
      terminationSignalsHeld held;
      raise(SIGTERM);
      writeFile(scratch / "made", "secret");
      removeOnTermination((scratch / "made").c_str());
    }
    _exit(0);
  });
  EXPECT_EQ(128 + SIGTERM, ended);
  EXPECT_FALSE(fileExists(scratch / "made"));
}

// A launch whose Java program a signal ended ends by the same signal, with
// the default action even where a handler was installed or the signal was
// blocked, and without a core file of its own; a signal whose default
// action ends nothing returns to the caller.
TEST(terminationSignals, endBySignalEndsTheProcessAsTheSignalWould) {
  struct {
    int signal;
    bool ends;
  } cases[] = {{SIGTERM, true}, {SIGINT, true},  {SIGKILL, true},
               {SIGSEGV, true}, {SIGABRT, true}, {SIGCHLD, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
      setrlimit(RLIMIT_CORE, &unlimited);
      if (c.signal != SIGKILL) {
        setDisposition(c.signal, [](int) {});
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, c.signal);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
      }
      // A scratch working directory, where a core file would go.
      if (chdir(testing::TempDir().c_str()) != 0) _exit(3);
      endBySignal(c.signal);
      _exit(7);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (c.ends) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(c.signal, WTERMSIG(status));
      EXPECT_FALSE(WCOREDUMP(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(7, WEXITSTATUS(status));
    }
  }
}
