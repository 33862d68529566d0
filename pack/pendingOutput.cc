#include "pack/pendingOutput.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "util/pathText.h"
#include "util/posixFile.h"
#include "util/strings.h"
#include "util/uniqueFile.h"

namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The file that an ending signal removes: set while a pendingOutput has a
// new file that is not yet in place. Lock-free, so the handler may read it.
std::atomic<const char*> removedOnSignal{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free,
              "the signal handler reads the path without a lock");

// Removes the new file, then ends the process through the signal's default
// action: raised again here, it arrives as soon as this handler returns.
// Only async-signal-safe calls.
void removeAndEnd(int signal) {
  int savedErrno = errno;
  if (const char* path = removedOnSignal.load()) unlink(path);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
  errno = savedErrno;
}

// Holds the ending signals back for its lifetime, so that the file and
// what the handler knows of it change together.
class endingSignalsHeld {
 public:
  endingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kEndingSignals) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &saved);
  }
  ~endingSignalsHeld() { sigprocmask(SIG_SETMASK, &saved, nullptr); }
  endingSignalsHeld(const endingSignalsHeld&) = delete;
  endingSignalsHeld& operator=(const endingSignalsHeld&) = delete;

 private:
  sigset_t saved;
};

}  // namespace

pendingOutput::pendingOutput(const std::string& output) : output(output) {
  static_assert(sizeof kEndingSignals / sizeof *kEndingSignals ==
                pendingOutput::kSignalCount);
  std::string base = output.substr(output.rfind('/') + 1);
  std::string pattern = directoryOf(output) + "/." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  endingSignalsHeld held;
  fd.reset(createUniqueFile(name.data()));
  if (!fd.valid())
    throwMessage("Unable to create a file in '%s': %s",
                 directoryOf(output).c_str(), strerror(errno));
  path = name.data();
  signalPath.reset(createStringCopy(path.c_str()));
  removedOnSignal.store(signalPath.get());
  handleSignals();
}

pendingOutput::~pendingOutput() {
  {
    endingSignalsHeld held;
    if (!committed) unlink(path.c_str());
    removedOnSignal.store(nullptr);
  }
  restoreSignals();
}

void pendingOutput::handleSignals() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = removeAndEnd;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; i++) {
    if (sigaction(kEndingSignals[i], nullptr, &saved[i]) != 0 ||
        saved[i].sa_handler == SIG_IGN)
      continue;  // an ignored signal stays ignored, as for every program
    handled[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

void pendingOutput::restoreSignals() {
  for (int i = 0; i < kSignalCount; i++)
    if (handled[i]) sigaction(kEndingSignals[i], &saved[i], nullptr);
}

void pendingOutput::write(const char* bytes, size_t count) {
  if (!writeAll(fd.get(), bytes, count)) throwWriteFailure();
}

void pendingOutput::commit() {
  if (fchmod(fd.get(), 0755) != 0) throwWriteFailure();
  if (fd.close() != 0) throwWriteFailure();
  endingSignalsHeld held;
  if (rename(path.c_str(), output.c_str()) != 0)
    throwMessage("Unable to create '%s': %s", output.c_str(), strerror(errno));
  committed = true;
  removedOnSignal.store(nullptr);
}

void pendingOutput::throwWriteFailure() {
  throwMessage("Unable to write '%s': %s", path.c_str(), strerror(errno));
}
