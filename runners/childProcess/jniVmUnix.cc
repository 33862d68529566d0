#include "runners/childProcess/jniVmUnix.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launch/launchContext.h"
#include "runners/childProcess/argumentFile.h"
#include "runtime/javaCommandLine.h"
#include "runtime/javaRuntimeSearch.h"
#include "runtime/startupCache.h"
#include "util/strings.h"

namespace {

volatile sig_atomic_t childPid = 0;

void forwardSignal(int signal) {
  int saved = errno;
  if (childPid > 0) kill(childPid, signal);
  errno = saved;
}

// While alive, passes SIGTERM and SIGHUP on to the child and ignores the
// terminal's SIGINT and SIGQUIT, which the child receives itself. A signal
// that the launcher was started with ignored (as under nohup) stays ignored,
// for the child too. SIGTERM and SIGHUP are held from construction until
// releaseSignals(), called once the child's pid is known, so that none is
// lost in between; destruction restores the dispositions, then the mask.
class signalForwarding {
 public:
  signalForwarding() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    sigprocmask(SIG_BLOCK, &held, &savedMask);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 4; i++) {
      sigaction(kSignals[i], nullptr, &saved[i]);
      if (saved[i].sa_handler == SIG_IGN) continue;
      action.sa_handler = i < 2 ? forwardSignal : SIG_IGN;
      sigaction(kSignals[i], &action, nullptr);
    }
  }
  ~signalForwarding() {
    childPid = 0;
    restoreDispositions();
    releaseSignals();
  }
  // In the child, before exec: every signal acts as it did for the caller.
  void resetInChild() {
    restoreDispositions();
    releaseSignals();
  }
  void releaseSignals() { sigprocmask(SIG_SETMASK, &savedMask, nullptr); }

 private:
  void restoreDispositions() {
    for (int i = 0; i < 4; i++) sigaction(kSignals[i], &saved[i], nullptr);
  }
  static constexpr int kSignals[4] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
  struct sigaction saved[4];
  sigset_t savedMask;
};

}  // namespace

jniVmUnix::jniVmUnix() {}

bool jniVmUnix::nothingLeftAfterJava(const launchContext& launch) const {
  return execInPlace && launch.getTempFiles().size() == 0 && restartCode == 0;
}

void jniVmUnix::execJava(char* const* argv) const {
  execv(javaPath, argv);
  const char* reason = strerror(errno);
  dprintf(STDERR_FILENO, "Unable to execute the Java program '%s': %s\n",
          javaPath, reason);
  _exit(127);
}

jniVmUnix::~jniVmUnix() {}

char* jniVmUnix::getNoJreMessage() { return createNoRuntimeMessage(); }

char* jniVmUnix::getJavaPath() {
  javaRuntimeChoice choice = chooseJavaRuntime(nullptr, javaVersionRange());
  return createStringCopy(choice.program.c_str());
}

int jniVmUnix::chooseRuntime() {
  javaRuntimeChoice choice = chooseJavaRuntime(javaPath, javaVersion);
  traceRuntimeChoice(choice);
  setJavaPath(createStringCopy(choice.program.c_str()));
  return choice.version;
}

std::vector<char*> jniVmUnix::createArguments(const javaCommandLine& line,
                                              int runtimeVersion,
                                              launchContext& launch,
                                              ownedString* file) {
  std::vector<char*> argv;
  argv.push_back(javaPath);
  argv.insert(argv.end(), line.getOptions().begin(), line.getOptions().end());
  argv.push_back(mainClass);
  for (int i = 0; i < params.size(); i++) argv.push_back(params[i]);
  argv.push_back(nullptr);
  if (commandLineFits(argv.data())) return argv;

  // Thousands of jars on the class path break execv's limits; Java 9 and
  // later read the arguments from a file instead.
  if (runtimeVersion < 9)
    throwMessage(
        "The class path is too long for the Java runtime '%s': Java 9 or "
        "later is needed to pass it through an argument file.",
        javaPath);
  ownedString path(writeArgumentFile(argv.data()));
  launch.addTempFile(path.get());
  file->reset(createString("@", path.get()));
  return {javaPath, file->get(), nullptr};
}

void jniVmUnix::run(launchContext& launch) {
  if (!mainClass) throw createStringCopy("Main class not defined.");
  int runtimeVersion = chooseRuntime();

  javaCommandParts parts = getCommandParts();
  ownedString executable(launch.createResolvedOwnPath());
  startupCache cache(getStartupCacheDirectory(), executable.get(), parts,
                     javaPath, runtimeVersion);
  if (!cache.getListFile().empty())
    launch.addTempFile(cache.getListFile().c_str());
  parts.addedOptions = &cache.getOptions();
  javaCommandLine line(parts, runtimeVersion, javaCommandLine::forChildProcess);
  cache.prepareCreation(line);
  line.echoHead(javaPath);
  line.echoParams();
  ownedString argumentFileOption;
  std::vector<char*> argv =
      createArguments(line, runtimeVersion, launch, &argumentFileOption);

  // Flushed now so that the echo precedes Java's output and the child does
  // not inherit unwritten bytes that it would write a second time.
  fflush(stdout);
  fflush(stderr);
  if (nothingLeftAfterJava(launch) && !cache.hasWorkAfterJava())
    execJava(argv.data());
  waitForJava(argv.data());
  cache.afterJava();
}

void jniVmUnix::waitForJava(char* const* argv) {
  signalForwarding forwarding;
  pid_t pid = fork();
  if (pid < 0) throw createStringCopy("fork failed");
  if (pid == 0) {
    forwarding.resetInChild();
    execJava(argv);
  }
  childPid = pid;
  forwarding.releaseSignals();

  int status = 0;
  pid_t ended;
  do {
    ended = waitpid(pid, &status, 0);
  } while (ended < 0 && errno == EINTR);
  if (ended < 0) throw createStringCopy("Unable to wait for the Java program.");
  if (WIFEXITED(status))
    setExitCode(WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    setExitCode(128 + WTERMSIG(status));
}
