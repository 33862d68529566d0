#include "util/terminationSignals.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

const int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The registered files. Changed only while the termination signals are
// held, so the handler never sees a list in the middle of a change.
char** files = nullptr;
int fileCount = 0;
int fileCapacity = 0;
bool handlersInstalled = false;

// Sets `signal` back to its default action, raises it and lets it through
// (it may be blocked: in its own handler, say), so that it ends the process
// as it would have without a handler. Returns when that action ends
// nothing. Async-signal-safe.
void raiseWithDefaultAction(int signal) {
  struct sigaction standard;
  memset(&standard, 0, sizeof standard);
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  // Fails only for SIGKILL and SIGSTOP, whose action is always the default.
  sigaction(signal, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

void termination(int signal) {
  // Only async-signal-safe calls from here on.
  for (int i = 0; i < fileCount; i++) unlink(files[i]);
  raiseWithDefaultAction(signal);
  _exit(128 + signal);
}

void installHandlers() {
  handlersInstalled = true;
  for (int signal : kTerminationSignals) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) != 0 ||
        current.sa_handler == SIG_IGN)
      continue;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = termination;
    sigemptyset(&action.sa_mask);
    for (int other : kTerminationSignals) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

terminationSignalsHeld::terminationSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kTerminationSignals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &saved);
}

terminationSignalsHeld::~terminationSignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void removeOnTermination(const char* path) {
  terminationSignalsHeld held;
  if (fileCount == fileCapacity) {
    int capacity = fileCapacity ? fileCapacity * 2 : 4;
    char** grown = new char*[capacity];
    for (int i = 0; i < fileCount; i++) grown[i] = files[i];
    delete[] files;
    files = grown;
    fileCapacity = capacity;
  }
  size_t length = strlen(path);
  char* copy = new char[length + 1];
  memcpy(copy, path, length + 1);
  files[fileCount++] = copy;
  if (!handlersInstalled) installHandlers();
}

std::string makeRemovedOnTermination(const std::function<std::string()>& make) {
  terminationSignalsHeld held;
  std::string path = make();
  if (!path.empty()) removeOnTermination(path.c_str());
  return path;
}

void forgetOnTermination(const char* path) {
  terminationSignalsHeld held;
  for (int i = 0; i < fileCount; i++) {
    if (strcmp(files[i], path) != 0) continue;
    delete[] files[i];
    files[i] = files[--fileCount];
    return;
  }
}

void endBySignal(int signal) {
  fflush(nullptr);
  struct rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
  raiseWithDefaultAction(signal);
}
