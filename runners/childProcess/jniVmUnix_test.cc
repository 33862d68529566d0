#include "runners/childProcess/jniVmUnix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "launch/launchContext.h"
#include "runtime/javaRuntimeSearch.h"
#include "tests/support/testSupport.h"
#include "util/pathServices.h"
#include "util/pathText.h"
#include "util/processGlobals.h"
#include "util/strings.h"

namespace {

typedef std::vector<std::string> strings;

char* copy(const std::string& s) { return createStringCopy(s.c_str()); }

void makeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0755);
  mkdir(path.c_str(), 0755);
}

// The "+DEBUG" line of a runtime of unknown version given by "javapath".
std::string runtimeLine(const std::string& java, int version = 0) {
  return "java runtime " + java + " (" +
         (version ? std::to_string(version) : "unknown version") +
         "): javapath\n";
}

// Restores an environment variable's value, or its absence, when it goes.
class savedVariable {
 public:
  explicit savedVariable(const char* name) : name(name) {
    const char* value = getenv(name);
    wasSet = value != nullptr;
    if (wasSet) saved = value;
  }
  ~savedVariable() {
    if (wasSet)
      setenv(name, saved.c_str(), 1);
    else
      unsetenv(name);
  }

 private:
  const char* name;
  bool wasSet;
  std::string saved;
};

// Handler and the flags a caller chooses; the C library adds flags of its
// own when a disposition is set again.
bool sameDisposition(const struct sigaction& a, const struct sigaction& b) {
  const int chosen =
      SA_RESTART | SA_SIGINFO | SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  return a.sa_handler == b.sa_handler &&
         (a.sa_flags & chosen) == (b.sa_flags & chosen);
}

void markingHandler(int) {}

char* noArguments[1] = {nullptr};

// The runner as the tests drive it: Java always runs as a child, so that
// the test process goes on after run(), in a launch of its own, whose
// temporary files go when the runner does.
class childRunner : public jniVmUnix {
 public:
  childRunner() { keepProcess(); }
  using jniVmUnix::run;
  void run() { jniVmUnix::run(launch); }
  launchContext launch{"/nonexistent/launcher", 0, noArguments};
};

class jniVmUnixTest : public ::testing::Test {
 protected:
  // Writes an executable stand-in for the Java program at `relative` in the
  // scratch directory. It records its arguments, argument 0 first, one per
  // line, into `record`, then runs `body`. Returns its path.
  std::string standIn(const std::string& relative,
                      const std::string& body = "exit 0") {
    std::string path = scratch / relative;
    makeDirectories(path.substr(0, path.rfind('/')));
    writeFile(path,
              "#!/bin/sh\n"
              "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                  record + "'\n" + body + "\n",
              0755);
    return path;
  }

  strings recorded() { return textLines(readFile(record)); }

  scratchDirectory scratch;
  std::string record = scratch / "arguments";
};

// Sends `signal` to the whole test process once the file `ready` exists
// (Java runs), then creates `done` if one is named. The sender blocks every
// signal itself, so the runner's thread takes it.
std::thread signalWhenReady(const std::string& ready, int signal,
                            const std::string& done = "") {
  return std::thread([ready, signal, done] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (int i = 0; i < 6000 && !fileExists(ready); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(getpid(), signal);
    if (!done.empty()) writeFile(done, "");
  });
}

}  // namespace

TEST_F(jniVmUnixTest, childGetsTheDescriptionInOrderAndDebugEchoesIt) {
  struct {
    strings classPath, bootPath, options, params;
    strings arguments;  // after the Java path
    std::string echo;   // after the Java path and a blank
  } cases[] = {
      {{"/a", "/b"},
       {"/l/app"},
       {"-Xmx1024m"},
       {"f1"},
       {"-cp", "/a:/b", "-Xbootclasspath/a:/l/app", "-Xmx1024m", "p/Main",
        "f1"},
       "-classpath /a:/b -Xbootclasspath/a:/l/app -Xmx1024m p/Main f1"},
      {{},
       {"/l/app", "/l/lib"},
       {"-Da=1", "-Db=2"},
       {"x", "two words"},
       {"-Xbootclasspath/a:/l/app:/l/lib", "-Da=1", "-Db=2", "p/Main", "x",
        "two words"},
       "-Xbootclasspath/a:/l/app:/l/lib -Da=1 -Db=2 p/Main x two words"},
      {{"/a"},
       {},
       {},
       {"f1", "f2"},
       {"-cp", "/a", "p/Main", "f1", "f2"},
       "-classpath /a p/Main f1 f2"},
      {{}, {}, {}, {}, {"p/Main"}, "p/Main"},
  };
  std::string java = standIn("j/bin/java");
  debugTrace tracing;
  for (const auto& c : cases) {
    childRunner vm;
    vm.setJavaPath(copy(java));
    vm.setMainClass(copy("p.Main"));
    for (const std::string& e : c.classPath) vm.addPath(copy(e));
    for (const std::string& e : c.bootPath) vm.addBootPath(copy(e));
    for (const std::string& e : c.options) vm.addVmOption(copy(e));
    for (const std::string& e : c.params) vm.addParam(copy(e));
    vm.setExitCode(99);
    capturedOutput out(STDOUT_FILENO, scratch / "out");
    vm.run();
    std::string echo = out.finish();

    strings expected{java};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(expected, recorded()) << c.echo;
    EXPECT_EQ(runtimeLine(java) + java + " " + c.echo, echo);
    EXPECT_EQ(0, vm.getExitCode());
  }
}

// With nothing left to do after Java, the launcher's process becomes Java;
// a temporary file or a restart code keeps it as the parent that waits.
TEST_F(jniVmUnixTest, becomesJavaOnlyWhenNothingIsLeftToDo) {
  struct {
    const char* name;
    std::function<void(jniVmUnix&, launchContext&)> prepare;
    bool inPlace;
  } cases[] = {
      {"plain launch", [](jniVmUnix&, launchContext&) {}, true},
      {"restart code",
       [](jniVmUnix& vm, launchContext&) { vm.setRestartCode(5); }, false},
      {"temporary file",
       [](jniVmUnix&, launchContext& launch) {
         launch.addTempFile("/nonexistent");
       },
       false},
  };
  std::string java = standIn(
      "j/bin/java", "echo $$ $PPID > '" + (scratch / "pids") + "'; exit 7");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fflush(nullptr);
    pid_t launcher = fork();
    ASSERT_LE(0, launcher);
    if (launcher == 0) {
      launchContext launch("/nonexistent/launcher", 0, noArguments);
      jniVmUnix vm;
      vm.setJavaPath(copy(java));
      vm.setMainClass(copy("Main"));
      c.prepare(vm, launch);
      vm.run(launch);
      _exit(vm.getExitCode() == 7 ? 42 : 1);
    }
    int status = 0;
    ASSERT_EQ(launcher, waitpid(launcher, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    strings pids = textLines(readFile(scratch / "pids"));
    ASSERT_EQ(1u, pids.size());
    std::string self = std::to_string(launcher);
    if (c.inPlace) {
      EXPECT_EQ(7, WEXITSTATUS(status));  // Java's status, nobody between
      EXPECT_EQ(self, pids[0].substr(0, pids[0].find(' ')));
    } else {
      EXPECT_EQ(42, WEXITSTATUS(status));  // run() returned with Java's 7
      EXPECT_EQ(self, pids[0].substr(pids[0].find(' ') + 1));
    }
  }
}

TEST_F(jniVmUnixTest, nothingIsEchoedWithoutDebug) {
  childRunner vm;
  vm.setJavaPath(copy(standIn("j/bin/java")));
  vm.setMainClass(copy("Main"));
  vm.addPath(copy("/a"));
  capturedOutput out(STDOUT_FILENO, scratch / "out");
  vm.run();
  EXPECT_EQ("", out.finish());
  EXPECT_EQ((strings{scratch / "j/bin/java", "-cp", "/a", "Main"}), recorded());
}

// Where the launcher's own file goes, per runtime: first on the class path
// from Java 9 on and when the version is unknown (no release file), first on
// the boot path only for a runtime known to be Java 8 or older.
TEST_F(jniVmUnixTest, ownArchivePlacementFollowsTheRuntimeVersion) {
  struct step {
    char kind;  // 'p' addpath, 'b' addbootpath, 's' addskippath
    const char* path;
  };
  struct {
    std::vector<step> config;  // after the own file /x/app is registered
    std::string modern;        // arguments between java and -Xmx1g
    std::string old;           // the same for Java 8
  } cases[] = {
      {{}, "-cp /x/app", "-Xbootclasspath/p:/x/app"},
      {{{'p', "/l/a.jar"}, {'p', "/l/b.jar"}},
       "-cp /x/app:/l/a.jar:/l/b.jar",
       "-cp /l/a.jar:/l/b.jar -Xbootclasspath/p:/x/app"},
      {{{'b', "/l/boot.jar"}},
       "-cp /x/app -Xbootclasspath/a:/l/boot.jar",
       "-Xbootclasspath/p:/x/app:/l/boot.jar"},
      {{{'s', "/X/APP"}, {'p', "/l/a.jar"}}, "-cp /l/a.jar", "-cp /l/a.jar"},
      {{{'s', "/x/app"}}, "", ""},
      {{{'p', "/X/App"}}, "-cp /x/app", "-Xbootclasspath/p:/x/app"},
  };
  struct {
    const char* release;  // "" for no release file
    int version;
    bool old;
  } runtimes[] = {
      {"JAVA_VERSION=\"1.8.0_392\"\n", 8, true},
      {"JAVA_VERSION=\"11.0.2\"\n", 11, false},
      {"JAVA_VERSION=\"17.0.2\"\n", 17, false},
      {"JAVA_VERSION=\"25\"\n", 25, false},
      {"", 0, false},
  };
  std::string java = standIn("home/bin/java");
  debugTrace tracing;
  for (const auto& runtime : runtimes) {
    unlink((scratch / "home/release").c_str());
    if (*runtime.release) writeFile(scratch / "home/release", runtime.release);
    for (const auto& c : cases) {
      childRunner vm;
      vm.setJavaPath(copy(java));
      vm.setMainClass(copy("p.Main"));
      vm.addOwnArchive(copy("/x/app"));
      for (const step& s : c.config) {
        if (s.kind == 'p') vm.addPath(copy(s.path));
        if (s.kind == 'b') vm.addBootPath(copy(s.path));
        if (s.kind == 's') vm.addSkipPath(copy(s.path));
      }
      vm.addVmOption(copy("-Xmx1g"));
      vm.addParam(copy("f1"));
      capturedOutput out(STDOUT_FILENO, scratch / "out");
      vm.run();
      std::string echo = out.finish();

      std::string middle = runtime.old ? c.old : c.modern;
      strings expected{java};
      std::string echoed = middle;
      for (size_t start = 0; start < middle.size();) {
        size_t end = middle.find(' ', start);
        if (end == std::string::npos) end = middle.size();
        expected.push_back(middle.substr(start, end - start));
        start = end + 1;
      }
      if (echoed.rfind("-cp ", 0) == 0) echoed.replace(0, 3, "-classpath");
      expected.insert(expected.end(), {"-Xmx1g", "p/Main", "f1"});
      std::string context = std::string(runtime.release) + middle;
      EXPECT_EQ(expected, recorded()) << context;
      EXPECT_EQ(runtimeLine(java, runtime.version) + java + " " +
                    (echoed.empty() ? "" : echoed + " ") + "-Xmx1g p/Main f1",
                echo)
          << context;
    }
  }
}

TEST_F(jniVmUnixTest, echoIsWrittenBeforeJavaWrites) {
  std::string java = standIn("j/bin/java", "echo from java; exit 0");
  debugTrace tracing;
  childRunner vm;
  vm.setJavaPath(copy(java));
  vm.setMainClass(copy("Main"));
  capturedOutput out(STDOUT_FILENO, scratch / "out");
  vm.run();
  EXPECT_EQ(runtimeLine(java) + java + " Main" + "from java\n", out.finish());
}

TEST_F(jniVmUnixTest, missingMainClassFailsBeforeAnyLookup) {
  savedVariable home("JAVA_HOME"), path("PATH");
  unsetenv("JAVA_HOME");
  makeDirectories(scratch / "empty");
  setenv("PATH", (scratch / "empty").c_str(), 1);
  debugTrace tracing;

  childRunner withoutJava;
  capturedOutput out(STDOUT_FILENO, scratch / "out");
  EXPECT_EQ("Main class not defined.",
            thrownMessage([&] { withoutJava.run(); }));
  EXPECT_EQ(nullptr, withoutJava.getJavaProgram());

  childRunner withJava;
  withJava.setJavaPath(copy(standIn("j/bin/java")));
  EXPECT_EQ("Main class not defined.", thrownMessage([&] { withJava.run(); }));
  EXPECT_EQ("", out.finish());
  EXPECT_FALSE(fileExists(record));
}

TEST_F(jniVmUnixTest, configuredJavaPathIsUsedAsWritten) {
  savedVariable home("JAVA_HOME");
  standIn("home/bin/java");
  setenv("JAVA_HOME", (scratch / "home").c_str(), 1);
  standIn("j/bin/java");
  std::string written = scratch.path() + "/j//bin/../bin/java";
  childRunner vm;
  vm.setJavaPath(copy(written));
  vm.setMainClass(copy("Main"));
  vm.run();
  EXPECT_EQ((strings{written, "Main"}), recorded());
  EXPECT_EQ(written, vm.getJavaProgram());
}

TEST_F(jniVmUnixTest, javaPathIsLookedUpWhenNoneIsConfigured) {
  savedVariable home("JAVA_HOME");
  std::string java = standIn("home/bin/java", "exit 4");
  setenv("JAVA_HOME", (scratch / "home").c_str(), 1);
  childRunner vm;
  vm.setMainClass(copy("Main"));
  vm.run();
  EXPECT_EQ((strings{java, "Main"}), recorded());
  EXPECT_EQ(java, vm.getJavaProgram());
  EXPECT_EQ(4, vm.getExitCode());
}

TEST_F(jniVmUnixTest, getJavaPathTriesJavaHomeThenPath) {
  savedVariable home("JAVA_HOME"), path("PATH");
  standIn("home/bin/java");
  standIn("second/java");
  makeDirectories(scratch / "first");
  std::string both = scratch / "first" + ":" + scratch / "second";
  // An empty JAVA_HOME names /bin/java, which this machine may have.
  std::string emptyHome =
      testFile("/bin/java") ? "/bin/java" : scratch / "second/java";
  struct {
    const char* javaHome;  // null: unset
    std::string path;
    std::string found;
  } cases[] = {
      {"home", both, scratch / "home/bin/java"},
      {"home/", both, scratch / "home//bin/java"},
      {"first", both, scratch / "second/java"},
      {nullptr, both, scratch / "second/java"},
      {"", both, emptyHome},
  };
  for (const auto& c : cases) {
    if (!c.javaHome)
      unsetenv("JAVA_HOME");
    else if (!*c.javaHome)
      setenv("JAVA_HOME", "", 1);
    else
      setenv("JAVA_HOME", (scratch / c.javaHome).c_str(), 1);
    setenv("PATH", c.path.c_str(), 1);
    ownedString found(jniVmUnix::getJavaPath());
    EXPECT_EQ(c.found, found.get()) << (c.javaHome ? c.javaHome : "<unset>");
  }
}

TEST_F(jniVmUnixTest, noRuntimeAnywhereGivesTheTwoLineMessage) {
  savedVariable javaHome("JAVA_HOME"), path("PATH"), home("HOME");
  makeDirectories(scratch / "empty");
  setenv("JAVA_HOME", (scratch / "empty").c_str(), 1);
  setenv("PATH", (scratch / "empty").c_str(), 1);
  setenv("HOME", (scratch / "empty").c_str(), 1);
  setInstalledRuntimeRoot(scratch / "empty");

  ownedString message(jniVmUnix::getNoJreMessage());
  strings parts = textLines(message.get());
  ASSERT_EQ(2u, parts.size());
  EXPECT_EQ(
      "Unable to find a Java Runtime. Please download and install a Java "
      "Runtime from",
      parts[0]);
  EXPECT_EQ(0u, parts[1].find("http"));
  const std::string page = "/fenwrite/resources/javaruntime.html";
  ASSERT_GE(parts[1].size(), page.size());
  EXPECT_EQ(page, parts[1].substr(parts[1].size() - page.size()));
  EXPECT_NE('\n', message.get()[strlen(message.get()) - 1]);

  EXPECT_EQ(message.get(),
            thrownMessage([] { delete[] jniVmUnix::getJavaPath(); }));

  debugTrace tracing;
  childRunner vm;
  vm.setMainClass(copy("Main"));
  capturedOutput out(STDOUT_FILENO, scratch / "out");
  EXPECT_EQ(message.get(), thrownMessage([&] { vm.run(); }));
  EXPECT_EQ("", out.finish());
  EXPECT_EQ(nullptr, vm.getJavaProgram());
  setInstalledRuntimeRoot("");
}

TEST_F(jniVmUnixTest, exitStatusOfTheChildBecomesTheExitCode) {
  struct {
    const char* body;
    int exitCode;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},  // what a Java program's exit(-1) leaves
      {"kill -KILL $$", 128 + SIGKILL},
      {"kill -TERM $$", 128 + SIGTERM},
      // The launcher ignores SIGINT while Java runs; Java must not.
      {"kill -INT $$", 128 + SIGINT},
  };
  for (const auto& c : cases) {
    childRunner vm;
    vm.setJavaPath(copy(standIn("j/bin/java", c.body)));
    vm.setMainClass(copy("Main"));
    vm.setRestartCode(3);
    vm.setExitCode(99);
    vm.run();
    EXPECT_EQ(c.exitCode, vm.getExitCode()) << c.body;
    EXPECT_EQ(c.exitCode == 3, vm.shouldRestart()) << c.body;
  }
}

TEST_F(jniVmUnixTest, unexecutableJavaEndsOnlyTheChildWith127) {
  makeDirectories(scratch / "directory");
  writeFile(scratch / "notExecutable", "#!/bin/sh\nexit 0\n", 0644);
  struct {
    const char* name;
    int error;
  } cases[] = {
      {"missing", ENOENT},
      {"directory", EACCES},
      {"notExecutable", EACCES},
  };
  debugTrace tracing;
  for (const auto& c : cases) {
    std::string java = scratch / c.name;
    childRunner vm;
    vm.setJavaPath(copy(java));
    vm.setMainClass(copy("Main"));
    pid_t testProcess = getpid();
    capturedOutput err(STDERR_FILENO, scratch / "err");
    capturedOutput out(STDOUT_FILENO, scratch / "out");
    vm.run();
    // Were the child to come back from run, this line would appear twice.
    printf("after run in %d\n", static_cast<int>(getpid()));
    std::string written = out.finish();
    strings reported = textLines(err.finish());

    EXPECT_EQ(127, vm.getExitCode()) << c.name;
    EXPECT_EQ(runtimeLine(java) + java + " Main" + "after run in " +
                  std::to_string(testProcess) + "\n",
              written);
    ASSERT_EQ(1u, reported.size()) << c.name;
    EXPECT_NE(std::string::npos, reported[0].find(java)) << reported[0];
    EXPECT_NE(std::string::npos, reported[0].find(strerror(c.error)))
        << reported[0];
  }
}

TEST_F(jniVmUnixTest, terminationSignalsArePassedOnToJava) {
  for (int signal : {SIGTERM, SIGHUP}) {
    std::string ready = scratch / "ready";
    unlink(ready.c_str());
    struct sigaction before;
    sigaction(signal, nullptr, &before);
    childRunner vm;
    vm.setJavaPath(
        copy(standIn("j/bin/java", "echo > '" + ready + "'; exec sleep 60")));
    vm.setMainClass(copy("Main"));

    std::thread sender = signalWhenReady(ready, signal);
    vm.run();
    sender.join();
    EXPECT_EQ(128 + signal, vm.getExitCode()) << strsignal(signal);

    struct sigaction after;
    sigaction(signal, nullptr, &after);
    EXPECT_TRUE(sameDisposition(before, after)) << strsignal(signal);
  }
}

TEST_F(jniVmUnixTest, interruptWhileJavaRunsLeavesTheLauncherRunning) {
  std::string ready = scratch / "ready", go = scratch / "go";
  childRunner vm;
  vm.setJavaPath(
      copy(standIn("j/bin/java", "echo > '" + ready + "'\nwhile [ ! -e '" + go +
                                     "' ]; do sleep 0.01; done\nexit 5")));
  vm.setMainClass(copy("Main"));
  std::thread sender = signalWhenReady(ready, SIGINT, go);
  vm.run();
  sender.join();
  EXPECT_EQ(5, vm.getExitCode());
}

TEST_F(jniVmUnixTest, runRestoresTheCallersSignalHandling) {
  const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
  struct sigaction original[4], before[4];
  for (int i = 0; i < 4; i++) {
    struct sigaction chosen;
    memset(&chosen, 0, sizeof chosen);
    sigemptyset(&chosen.sa_mask);
    chosen.sa_handler = i % 2 ? SIG_IGN : markingHandler;
    chosen.sa_flags = i == 0 ? SA_RESTART : 0;
    sigaction(signals[i], &chosen, &original[i]);
    sigaction(signals[i], nullptr, &before[i]);
  }
  sigset_t maskBefore;
  sigprocmask(SIG_BLOCK, nullptr, &maskBefore);

  childRunner vm;
  vm.setJavaPath(copy(standIn("j/bin/java", "exit 0")));
  vm.setMainClass(copy("Main"));
  vm.run();

  for (int i = 0; i < 4; i++) {
    struct sigaction after;
    sigaction(signals[i], nullptr, &after);
    EXPECT_TRUE(sameDisposition(before[i], after)) << strsignal(signals[i]);
    sigaction(signals[i], &original[i], nullptr);
  }
  sigset_t maskAfter;
  sigprocmask(SIG_BLOCK, nullptr, &maskAfter);
  for (int signal : {SIGTERM, SIGHUP})
    EXPECT_EQ(sigismember(&maskBefore, signal), sigismember(&maskAfter, signal))
        << strsignal(signal);
}

TEST_F(jniVmUnixTest, javaKeepsTheSignalsTheCallerIgnoredAndNoOthers) {
  // Under nohup the launcher starts with SIGHUP ignored: Java must inherit
  // that, while the SIGINT and SIGQUIT that the launcher itself ignores
  // during the run act as usual for Java. An ignored SIGCHLD would keep the
  // launcher from waiting for Java: it is waited for all the same, and
  // Java starts with the default.
  struct sigaction ignore, previousHangUp, previousChild;
  memset(&ignore, 0, sizeof ignore);
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &previousHangUp);
  sigaction(SIGCHLD, &ignore, &previousChild);
  std::string ignored = scratch / "ignored";
  childRunner vm;
  vm.setJavaPath(
      copy(standIn("j/bin/java", "grep '^SigIgn:' /proc/$$/status > '" +
                                     ignored + "'; exit 6")));
  vm.setMainClass(copy("Main"));
  vm.run();
  struct sigaction childAfter;
  sigaction(SIGCHLD, nullptr, &childAfter);
  sigaction(SIGHUP, &previousHangUp, nullptr);
  sigaction(SIGCHLD, &previousChild, nullptr);
  EXPECT_EQ(6, vm.getExitCode());
  EXPECT_EQ(SIG_IGN, childAfter.sa_handler);  // the caller's, restored

  std::string line = readFile(ignored);
  ASSERT_EQ(0u, line.find("SigIgn:")) << line;
  unsigned long long mask = strtoull(line.c_str() + 7, nullptr, 16);
  EXPECT_TRUE(mask & (1ULL << (SIGHUP - 1))) << line;
  EXPECT_FALSE(mask & (1ULL << (SIGINT - 1))) << line;
  EXPECT_FALSE(mask & (1ULL << (SIGQUIT - 1))) << line;
  EXPECT_FALSE(mask & (1ULL << (SIGTERM - 1))) << line;
  EXPECT_FALSE(mask & (1ULL << (SIGCHLD - 1))) << line;
}

namespace {

// A stand-in Java program that does with the cache options what the
// runtime does: a launch given -XX:DumpLoadedClassList lists its classes
// there (the last line cut short, as by a runtime killed while writing),
// and -Xshare:dump writes the archive named by -XX:SharedArchiveFile with
// the lines of -XX:SharedClassListFile. Files in its home steer the dump:
// "dump-waits" makes it wait while the file is there (after writing
// "dump-started"), "dump-fails" makes it fail. A run handed an archive
// writes "archive-held" in its home when someone holds the archive in use
// (its lock cannot be taken). It appends its arguments,
// one run per line, to `runs`, and a dump the VM option variables of its
// environment to "dump-environment" in its home.
std::string cacheStandIn(const std::string& home, const std::string& version,
                         const std::string& runs) {
  makeDirectories(home + "/bin");
  if (!version.empty())
    writeFile(home + "/release", "JAVA_VERSION=\"" + version + "\"\n");
  writeFile(home + "/bin/java",
            "#!/bin/sh\n"
            "echo \"$*\" >> '" +
                runs +
                "'\n"
                "home='" +
                home +
                "'\n"
                "list=; classes=; archive=; dump=\n"
                "for a in \"$@\"; do case $a in\n"
                "  -XX:DumpLoadedClassList=*) list=${a#*=} ;;\n"
                "  -XX:SharedClassListFile=*) classes=${a#*=} ;;\n"
                "  -XX:SharedArchiveFile=*) archive=${a#*=} ;;\n"
                "  -Xshare:dump) dump=yes ;;\n"
                "esac; done\n"
                "[ -n \"$list\" ] && printf 'java/lang/Object\\nMain\\nMa' > "
                "\"$list\"\n"
                "if [ -z \"$dump\" ]; then\n"
                "  [ -n \"$archive\" ] && ! /usr/bin/flock -n -x \"$archive\" "
                "true && : > \"$home/archive-held\"\n"
                "  exit 0\n"
                "fi\n"
                "env | grep -E "
                "'^(JAVA_TOOL_OPTIONS|JDK_JAVA_OPTIONS|_JAVA_OPTIONS)=' "
                ">> \"$home/dump-environment\"\n"
                "if [ -f \"$home/dump-waits\" ]; then\n"
                "  : > \"$home/dump-started\"\n"
                "  while [ -f \"$home/dump-waits\" ]; do sleep 0.01; done\n"
                "fi\n"
                "[ -f \"$home/dump-fails\" ] && exit 1\n"
                "cat \"$classes\" > \"$archive\"\n"
                "chmod 0444 \"$archive\"\n",  // as Java 17 leaves it
            0755);
  return home + "/bin/java";
}

// Runs a launch of `java` with the cache in `cache` and returns the
// arguments of its run (the last line of `runs` that is not a creation's).
std::string launchWithCache(const std::string& java, const std::string& cache,
                            const std::string& runs,
                            const strings& options = {},
                            const std::string& classPathEntry = "") {
  {
    childRunner vm;
    vm.setJavaPath(copy(java));
    vm.setMainClass(copy("Main"));
    // A class path entry that exists.
    vm.addPath(copy(classPathEntry.empty() ? java : classPathEntry));
    for (const std::string& option : options) vm.addVmOption(copy(option));
    vm.setStartupCacheDirectory(copy(cache));
    vm.run();
  }
  strings all = textLines(readFile(runs));
  for (auto line = all.rbegin(); line != all.rend(); ++line)
    if (line->find("-Xshare:dump") == std::string::npos) return *line;
  return "";
}

// launchWithCache under +DEBUG: what Java ran, and what the launch printed
// (captured through the file `capture`).
struct tracedLaunch {
  std::string run;
  std::string traced;
};
tracedLaunch launchTraced(const std::string& capture, const std::string& java,
                          const std::string& cache, const std::string& runs,
                          const strings& options = {},
                          const std::string& classPathEntry = "") {
  debugTrace tracing;
  capturedOutput out(STDOUT_FILENO, capture);
  tracedLaunch launch;
  launch.run = launchWithCache(java, cache, runs, options, classPathEntry);
  launch.traced = out.finish();
  return launch;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The key in the name of the class list that a listing launch with the
// arguments `run` writes into `cache`; "" when it lists none.
std::string listedKey(const std::string& run, const std::string& cache) {
  std::string option = "-XX:DumpLoadedClassList=" + cache + "/";
  size_t at = run.find(option);
  return at == std::string::npos ? "" : run.substr(at + option.size(), 16);
}

// Waits until the background creation of `key` in `cache` has ended with
// the file `key` + `ending` (".jsa.ok" when it worked, ".failed" when not):
// that file is there and the creation's marker, which goes last, is gone.
bool creationEnded(const std::string& cache, const std::string& key,
                   const std::string& ending) {
  std::string base = cache + "/" + key;
  return waitFor([&] {
    return fileExists(base + ending) && !fileExists(base + ".creating");
  });
}

// The lines of `runs` that ran a creation.
strings creations(const std::string& runs) {
  strings found;
  for (const std::string& line : textLines(readFile(runs)))
    if (has(line, "-Xshare:dump")) found.push_back(line);
  return found;
}

}  // namespace

// Every runtime from Java 13 on: the first launch lists its classes; once
// it has ended, the background creation makes the archive from the whole
// lines of the list with the launch's class path and the options that
// shape it, and puts it in place with its check file; later launches use
// it. Java 24 and later also silence the "aot" log and link the classes,
// unless the launch loads an agent (the runtime would refuse the archive).
TEST_F(jniVmUnixTest, startupCacheListsClassesAndCreatesTheArchiveAfterwards) {
  struct {
    const char* version;
    bool java24;
    const char* agent;  // an option that loads one, or null
  } cases[] = {{"17.0.2", false, "-javaagent:/nonexistent/agent.jar"},
               {"25", true, nullptr},
               {"25", true, "-agentlib:jdwp=transport=dt_socket,server=y"}};
  int caseNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + (c.agent ? " with an agent" : ""));
    std::string name = std::to_string(++caseNumber);
    std::string runs = scratch / ("runs" + name);
    std::string java = cacheStandIn(scratch / ("jdk" + name), c.version, runs);
    std::string cache = scratch / ("cache" + name);
    // A system property such as a copyenv value changes nothing archived
    // and stays off the creation's command line, which every user reads;
    // agents and logs would act in the background.
    strings options = {"-Xmx64m", "-Xlog:gc:file=/nonexistent/gc.log",
                       "-Dtavimor.copyenv.TOKEN=s3cret"};
    if (c.agent) options.insert(options.begin() + 1, c.agent);

    std::string first = launchWithCache(java, cache, runs, options);
    std::string key = listedKey(first, cache);
    ASSERT_EQ(16u, key.size()) << first;
    EXPECT_TRUE(has(
        first, "-XX:DumpLoadedClassList=" + cache + "/" + key + ".classlist."))
        << first;
    EXPECT_TRUE(has(first, " -Xlog:cds*=off")) << first;
    EXPECT_EQ(c.java24, has(first, " -Xlog:aot*=off")) << first;

    ASSERT_TRUE(creationEnded(cache, key, ".jsa.ok"))
        << ::testing::PrintToString(directoryEntries(cache));
    EXPECT_EQ((strings{key + ".jsa", key + ".jsa.ok"}),
              directoryEntries(cache));
    std::string archive = cache + "/" + key + ".jsa";
    EXPECT_EQ("java/lang/Object\nMain\n", readFile(archive));
    struct stat status;
    ASSERT_EQ(0, stat(archive.c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 07777);  // the runtime's 0444 narrowed
    strings made = creations(runs);
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(0u, made[0].find("-Xmx64m -Xshare:dump ")) << made[0];
    EXPECT_EQ(c.java24 && !c.agent, has(made[0], " -XX:+AOTClassLinking "))
        << made[0];
    EXPECT_TRUE(has(made[0], " -cp " + java + " -XX:SharedClassListFile=" +
                                 cache + "/" + key + ".classlist.creating."))
        << made[0];
    EXPECT_TRUE(
        has(made[0], " -XX:SharedArchiveFile=" + archive + ".creating."))
        << made[0];
    EXPECT_FALSE(has(made[0], "agent") || has(made[0], "gc.log") ||
                 has(made[0], "s3cret") || has(made[0], "Main"))
        << made[0];

    std::string second = launchWithCache(java, cache, runs, options);
    EXPECT_TRUE(has(second, "-XX:SharedArchiveFile=" + archive +
                                " -Xshare:auto -Xlog:cds*=off"))
        << second;
    EXPECT_EQ(c.java24, has(second, " -Xlog:aot*=off")) << second;
    EXPECT_FALSE(has(second, "DumpLoadedClassList")) << second;
    // Java ran with the archive marked in use by the launch.
    EXPECT_TRUE(fileExists(scratch / ("jdk" + name + "/archive-held")));
  }
}

// The options the VM reads from the environment reach the creation on its
// command line, in the VM's order and filtered like the launch's own; the
// creation runs without the variables, so that an agent or a log they name
// does not act in the background.
TEST_F(jniVmUnixTest, startupCacheCreationTakesTheVariablesOptionsFiltered) {
  savedVariable tool("JAVA_TOOL_OPTIONS"), launcher("JDK_JAVA_OPTIONS"),
      last("_JAVA_OPTIONS");
  setenv("JAVA_TOOL_OPTIONS", "-Xss2m -agentlib:jdwp=server=y,suspend=y", 1);
  setenv("JDK_JAVA_OPTIONS", "-XX:+UseSerialGC -Dtavimor.secret=s3cret", 1);
  setenv("_JAVA_OPTIONS", "-Xlog:gc:file=/nonexistent/gc.log -Xmx80m", 1);
  std::string runs = scratch / "runs";
  std::string home = scratch / "jdk";
  std::string java = cacheStandIn(home, "25", runs);
  std::string cache = scratch / "cache";

  std::string first = launchWithCache(java, cache, runs, {"-Xmx64m"});
  std::string key = listedKey(first, cache);
  ASSERT_TRUE(creationEnded(cache, key, ".jsa.ok"));
  strings made = creations(runs);
  ASSERT_EQ(1u, made.size());
  EXPECT_EQ(0u, made[0].find("-Xss2m -XX:+UseSerialGC -Xmx64m -Xmx80m "
                             "-Xshare:dump -cp "))
      << made[0];
  EXPECT_FALSE(has(made[0], "jdwp") || has(made[0], "s3cret") ||
               has(made[0], "gc.log"))
      << made[0];
  // An agent means no linked classes, which the runtime would refuse.
  EXPECT_FALSE(has(made[0], "AOTClassLinking")) << made[0];
  EXPECT_EQ("", readFile(home + "/dump-environment"));
}

// A damaged archive is listed and made again, and what a killed creation
// left goes with it; a change of options makes
// another key, whose archive replaces the old key's files. The user's own
// files in the directory stay, old or not; a day-old temporary file of a
// killed launch goes.
TEST_F(jniVmUnixTest, startupCacheRemakesWhatIsDamagedAndDropsOtherKeys) {
  std::string runs = scratch / "runs";
  std::string java = cacheStandIn(scratch / "jdk17", "17.0.2", runs);
  std::string cache = scratch / "cache";
  std::string key = listedKey(launchWithCache(java, cache, runs), cache);
  ASSERT_TRUE(creationEnded(cache, key, ".jsa.ok"));
  std::string archive = cache + "/" + key + ".jsa";

  writeFile(archive, "truncat");
  // What a creation that was killed left: the next creation of the key
  // removes it.
  writeFile(cache + "/" + key + ".classlist.creating.Ab12Cd", "Main\n");
  writeFile(cache + "/" + key + ".jsa.creating.99999", "partial");
  std::string again = launchWithCache(java, cache, runs);
  EXPECT_EQ(key, listedKey(again, cache)) << again;
  ASSERT_TRUE(creationEnded(cache, key, ".jsa.ok"));
  EXPECT_EQ("java/lang/Object\nMain\n", readFile(archive));
  EXPECT_EQ((strings{key + ".jsa", key + ".jsa.ok"}), directoryEntries(cache));
  EXPECT_TRUE(
      has(launchWithCache(java, cache, runs), "-XX:SharedArchiveFile="));

  const std::string stale = "0123456789abcdef.classlist.Xy12Zw";
  for (const char* name : {"mine.jsa", "notes.txt", stale.c_str()}) {
    writeFile(cache + "/" + name, "x");
    struct timeval old[2] = {{time(nullptr) - 3 * 86400, 0},
                             {time(nullptr) - 3 * 86400, 0}};
    utimes((cache + "/" + name).c_str(), old);
  }
  std::string changed = launchWithCache(java, cache, runs, {"-Xmx64m"});
  std::string newKey = listedKey(changed, cache);
  ASSERT_EQ(16u, newKey.size()) << changed;
  EXPECT_NE(key, newKey);
  ASSERT_TRUE(creationEnded(cache, newKey, ".jsa.ok"));
  EXPECT_EQ(
      (strings{newKey + ".jsa", newKey + ".jsa.ok", "mine.jsa", "notes.txt"}),
      directoryEntries(cache));
}

// One creation per key at a time: a launch that meets a creation under way
// runs without a cache, and lists nothing; the archive then serves both.
TEST_F(jniVmUnixTest, startupCacheCreatesOneArchiveAtATime) {
  std::string runs = scratch / "runs";
  std::string home = scratch / "jdk17";
  std::string java = cacheStandIn(home, "17.0.2", runs);
  std::string cache = scratch / "cache";
  writeFile(home + "/dump-waits", "");
  // A descriptor that the launch holds open, not close-on-exec (in process,
  // say, the application's listening socket): the creation, which outlives
  // the launch, must not hold it as well.
  int held[2];
  ASSERT_EQ(0, pipe(held));
  std::string key = listedKey(launchWithCache(java, cache, runs), cache);
  ASSERT_TRUE(waitFor([&] { return fileExists(home + "/dump-started"); }));
  close(held[1]);
  fcntl(held[0], F_SETFL, O_NONBLOCK);
  char byte;
  EXPECT_EQ(0, read(held[0], &byte, 1)) << "the creation holds the write end";
  close(held[0]);

  tracedLaunch launch = launchTraced(scratch / "out", java, cache, runs);
  const std::string& meanwhile = launch.run;
  const std::string& traced = launch.traced;
  EXPECT_EQ("-cp " + java + " Main", meanwhile);
  EXPECT_TRUE(
      has(traced, "startup cache: none (another launch is creating it)\n"))
      << traced;

  unlink((home + "/dump-waits").c_str());
  ASSERT_TRUE(creationEnded(cache, key, ".jsa.ok"));
  EXPECT_EQ((strings{key + ".jsa", key + ".jsa.ok"}), directoryEntries(cache));
  EXPECT_TRUE(
      has(launchWithCache(java, cache, runs), "-XX:SharedArchiveFile="));
}

// A creation that fails leaves a note: launches run without a cache and
// list nothing for a day, then try again.
TEST_F(jniVmUnixTest, startupCacheDoesNotRetryAFailedCreationForADay) {
  std::string runs = scratch / "runs";
  std::string home = scratch / "jdk17";
  std::string java = cacheStandIn(home, "17.0.2", runs);
  std::string cache = scratch / "cache";
  writeFile(home + "/dump-fails", "");
  std::string key = listedKey(launchWithCache(java, cache, runs), cache);
  ASSERT_TRUE(creationEnded(cache, key, ".failed"));
  EXPECT_EQ((strings{key + ".failed"}), directoryEntries(cache));

  tracedLaunch launch = launchTraced(scratch / "out", java, cache, runs);
  const std::string& next = launch.run;
  const std::string& traced = launch.traced;
  EXPECT_EQ("-cp " + java + " Main", next);
  EXPECT_TRUE(has(traced,
                  "startup cache: none (creating the cache failed "
                  "within the last day)\n"))
      << traced;

  unlink((home + "/dump-fails").c_str());
  struct timeval dayAgo[2] = {{time(nullptr) - 25 * 3600, 0},
                              {time(nullptr) - 25 * 3600, 0}};
  utimes((cache + "/" + key + ".failed").c_str(), dayAgo);
  EXPECT_EQ(key, listedKey(launchWithCache(java, cache, runs), cache));
  ASSERT_TRUE(creationEnded(cache, key, ".jsa.ok"));
  EXPECT_EQ((strings{key + ".jsa", key + ".jsa.ok"}), directoryEntries(cache));
}

// No cache where the runtime has none, the directory cannot be made, or
// the launch's class path or options would make the cache fail or go
// unused (the refusals themselves are tested with the key): the launch
// runs as without the directive, and only "+DEBUG" says why.
TEST_F(jniVmUnixTest, startupCacheStaysOutOfTheWayWhenItCannotWork) {
  std::string runs = scratch / "runs";
  writeFile(scratch / "aFile", "");
  std::string classes = scratch / "classes";
  makeDirectories(classes + "/p");
  writeFile(classes + "/p/A.class", "");
  savedVariable toolOptions("JAVA_TOOL_OPTIONS");
  struct {
    const char* name;
    std::string version;
    std::string cache;
    const char* toolOptions;
    std::string classPathEntry;  // "" for the stand-in itself
    std::string reason;
  } cases[] = {
      {"Java 8", "1.8.0_392", scratch / "cache8", nullptr, "",
       "Java 8 has no cache of this kind"},
      {"unknown version", "", scratch / "cacheUnknown", nullptr, "",
       "the runtime's version is unknown"},
      {"directory under a file", "17", scratch / "aFile/cache", nullptr, "",
       "aFile' is not a directory"},
      {"directory on the class path", "17", scratch / "cacheDirectory", nullptr,
       classes, "'" + classes + "' on the class path is a directory"},
      {"conflicting environment", "17", scratch / "cacheEnvironment",
       "-Xmx1g -Xshare:off", "", "JAVA_TOOL_OPTIONS holds '-Xshare:off'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.toolOptions)
      setenv("JAVA_TOOL_OPTIONS", c.toolOptions, 1);
    else
      unsetenv("JAVA_TOOL_OPTIONS");
    std::string java = cacheStandIn(scratch / c.name, c.version, runs);
    tracedLaunch launch = launchTraced(scratch / "out", java, c.cache, runs, {},
                                       c.classPathEntry);
    const std::string& run = launch.run;
    const std::string& traced = launch.traced;
    std::string entry = c.classPathEntry.empty() ? java : c.classPathEntry;
    EXPECT_EQ("-cp " + entry + " Main", run);
    EXPECT_TRUE(has(traced, "startup cache: none (")) << traced;
    EXPECT_TRUE(has(traced, c.reason + ")\n")) << traced;
    EXPECT_EQ(strings{}, directoryEntries(c.cache));
  }
}

// What another user could have written is never handed to Java, since a
// class archive is code: a cache directory that others control, and cache
// or check files that are not the user's own private files. The launch
// runs without a cache and says why under "+DEBUG".
TEST_F(jniVmUnixTest, startupCacheTrustsOnlyTheUsersOwnFiles) {
  std::string runs = scratch / "runs";
  std::string java = cacheStandIn(scratch / "jdk17", "17.0.2", runs);
  struct {
    const char* name;
    std::function<void(const std::string& cache, const std::string& archive)>
        plant;
    std::string reason;
    bool needsRoot;
  } cases[] = {
      {"directory writable by all",
       [](const std::string& cache, const std::string&) {
         chmod(cache.c_str(), 0777);
       },
       "' is writable by other users)", false},
      {"directory of another user",
       [](const std::string& cache, const std::string&) {
         chown(cache.c_str(), 4242, 4242);
       },
       "' belongs to user 4242)", true},
      {"directory through a link",
       [](const std::string& cache, const std::string&) {
         rename(cache.c_str(), (cache + ".real").c_str());
         symlink((cache + ".real").c_str(), cache.c_str());
       },
       "' is not a directory of its own (a symbolic link?))", false},
      {"archive writable by all",
       [](const std::string&, const std::string& archive) {
         chmod(archive.c_str(), 0666);
       },
       "' is writable by other users)", false},
      {"archive of another user",
       [](const std::string&, const std::string& archive) {
         chown(archive.c_str(), 4242, 4242);
       },
       "' belongs to user 4242)", true},
      {"check file through a link",
       [](const std::string&, const std::string& archive) {
         std::string check = archive + ".ok";
         rename(check.c_str(), (check + ".real").c_str());
         symlink((check + ".real").c_str(), check.c_str());
       },
       "' is a symbolic link)", false},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) continue;
    std::string cache = scratch / ("cache" + std::to_string(index++));
    std::string key = listedKey(launchWithCache(java, cache, runs), cache);
    ASSERT_TRUE(creationEnded(cache, key, ".jsa.ok"));
    c.plant(cache, cache + "/" + key + ".jsa");

    tracedLaunch launch = launchTraced(scratch / "out", java, cache, runs);
    const std::string& run = launch.run;
    const std::string& traced = launch.traced;
    EXPECT_EQ("-cp " + java + " Main", run);
    EXPECT_TRUE(has(traced, "startup cache: none ('")) << traced;
    EXPECT_TRUE(has(traced, c.reason)) << traced;
  }
}
