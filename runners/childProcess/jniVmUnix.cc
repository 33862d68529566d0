#include "runners/childProcess/jniVmUnix.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "launch/cachedCommandLine.h"
#include "launch/launchContext.h"
#include "runners/childProcess/argumentFile.h"
#include "runtime/javaCommandLine.h"
#include "runtime/javaRuntimeSearch.h"
#include "util/processGlobals.h"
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

// Sets the disposition of SIGCHLD to its default for the life of the
// object, then restores the caller's. A parent that ignores SIGCHLD (and
// hands that on through exec) would otherwise have the kernel reap the
// child at once, so that waiting for it finds none.
class defaultChildSignal {
 public:
  defaultChildSignal() { sigaction(SIGCHLD, &standard(), &saved); }
  ~defaultChildSignal() { sigaction(SIGCHLD, &saved, nullptr); }
  defaultChildSignal(const defaultChildSignal&) = delete;
  defaultChildSignal& operator=(const defaultChildSignal&) = delete;

  static const struct sigaction& standard() {
    static struct sigaction action = [] {
      struct sigaction made;
      memset(&made, 0, sizeof made);
      made.sa_handler = SIG_DFL;
      sigemptyset(&made.sa_mask);
      return made;
    }();
    return action;
  }

 private:
  struct sigaction saved;
};

}  // namespace

jniVmUnix::jniVmUnix() {}

bool jniVmUnix::nothingLeftAfterJava(const launchContext& launch) const {
  return execInPlace && launch.getTempFiles().size() == 0 && restartCode == 0;
}

void jniVmUnix::execJava(char* const* argv) const {
  // Java waits for processes of its own: it starts with the default
  // SIGCHLD, whatever the launcher's parent ignored.
  sigaction(SIGCHLD, &defaultChildSignal::standard(), nullptr);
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

void jniVmUnix::createArguments(const javaCommandLine& line, int runtimeVersion,
                                launchContext& launch,
                                javaArguments* arguments) {
  std::vector<char*>& argv = arguments->argv;
  arguments->options = line.getOptions();
  argv.push_back(javaPath);
  argv.insert(argv.end(), line.getOptions().begin(), line.getOptions().end());
  argv.push_back(mainClass);
  for (int i = 0; i < params.size(); i++) argv.push_back(params[i]);
  argv.push_back(nullptr);
  if (commandLineFits(argv.data())) {
    hidePrivateOptions(runtimeVersion, arguments);
    return;
  }

  // Thousands of jars on the class path break execv's limits; Java 9 and
  // later read the arguments from a file instead.
  if (runtimeVersion < 9)
    throwMessage(
        "The class path is too long for the Java runtime '%s': Java 9 or "
        "later is needed to pass it through an argument file.",
        javaPath);
  std::string path = launch.makeTempFile([&] {
    ownedString made(writeArgumentFile(argv.data()));
    return std::string(made.get());
  });
  arguments->argumentFileOption.reset(createString("@", path.c_str()));
  argv = {javaPath, arguments->argumentFileOption.get(), nullptr};
}

void jniVmUnix::hidePrivateOptions(int runtimeVersion,
                                   javaArguments* arguments) {
  std::vector<char*> kept;
  std::vector<const char*> hidden;
  size_t firstHidden = 0;
  for (char* option : arguments->options) {
    if (!isPrivateVmOption(option)) {
      kept.push_back(option);
      continue;
    }
    if (hidden.empty()) firstHidden = kept.size();
    hidden.push_back(option);
  }
  if (hidden.empty()) return;
  if (runtimeVersion >= 1 && runtimeVersion < 9) {
    if (debug)
      printf(
          "copyenv: Java %d reads no argument files: the values stand on its "
          "command line, which other users can read\n",
          runtimeVersion);
    return;
  }
  arguments->privateOptions.reset(createPrivateArgumentFile(hidden));
  if (!arguments->privateOptions.valid())
    throwMessage("Unable to pass the copyenv values to Java privately: %s",
                 strerror(errno));
  arguments->privateReference =
      argumentFileReference(arguments->privateOptions.get());
  kept.insert(kept.begin() + firstHidden, &arguments->privateReference[0]);
  std::vector<char*>& argv = arguments->argv;
  std::vector<char*> rest(argv.begin() + 1 + arguments->options.size(),
                          argv.end());
  argv.assign(1, javaPath);
  argv.insert(argv.end(), kept.begin(), kept.end());
  argv.insert(argv.end(), rest.begin(), rest.end());
  arguments->options = kept;
}

void jniVmUnix::run(launchContext& launch) {
  if (!mainClass) throw createStringCopy("Main class not defined.");
  int runtimeVersion = chooseRuntime().version;

  cachedCommandLine cached(*this, launch, javaPath, runtimeVersion,
                           startupCache::childProcess);
  const javaCommandLine& line = cached.line();
  javaArguments arguments;
  createArguments(line, runtimeVersion, launch, &arguments);
  char* const* argv = arguments.argv.data();
  line.echoHead(javaPath);
  line.echoParams();

  // Flushed now so that the echo precedes Java's output and the child does
  // not inherit unwritten bytes that it would write a second time.
  fflush(stdout);
  fflush(stderr);
  if (nothingLeftAfterJava(launch) && !cached.hasWorkAfterJava())
    execJava(argv);
  waitForJava(argv);
  // The copyenv values' file is not handed on to the background creation,
  // which outlives the launch.
  arguments.privateOptions.reset();
  cached.afterJava();
}

void jniVmUnix::waitForJava(char* const* argv) {
  defaultChildSignal waitable;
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
  else if (WIFSIGNALED(status)) {
    setExitCode(128 + WTERMSIG(status));
    setEndingSignal(WTERMSIG(status));
  }
}
