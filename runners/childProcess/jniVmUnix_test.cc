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

#include "tests/support/testSupport.h"
#include "util/pathServices.h"
#include "util/processGlobals.h"
#include "util/strings.h"
#include "launch/launchContext.h"
#include "runtime/javaRuntimeSearch.h"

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

  strings recorded() { return splitLines(readFile(record)); }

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
  std::string java = standIn("j/bin/java", "echo $$ $PPID > '" +
                                               (scratch / "pids") +
                                               "'; exit 7");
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
    strings pids = splitLines(readFile(scratch / "pids"));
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
                    (echoed.empty() ? "" : echoed + " ") +
                    "-Xmx1g p/Main f1",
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
  strings parts = splitLines(message.get());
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
    strings reported = splitLines(err.finish());

    EXPECT_EQ(127, vm.getExitCode()) << c.name;
    EXPECT_EQ(
        runtimeLine(java) + java + " Main" + "after run in " +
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
  vm.setJavaPath(copy(standIn(
      "j/bin/java",
      "grep '^SigIgn:' /proc/$$/status > '" + ignored + "'; exit 6")));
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

// A stand-in Java program that does what the runtime does with the cache
// options: writes the archive, the recorded configuration or the created
// cache where the options say. It appends its arguments, one run per line,
// to `runs`.
std::string cacheStandIn(const std::string& home, const std::string& version,
                         const std::string& runs) {
  makeDirectories(home + "/bin");
  if (!version.empty())
    writeFile(home + "/release", "JAVA_VERSION=\"" + version + "\"\n");
  writeFile(home + "/bin/java",
            "#!/bin/sh\n"
            "echo \"$*\" >> '" + runs + "'\n"
            "mode=; cache=\n"
            "for a in \"$@\"; do case $a in\n"
            "  -XX:ArchiveClassesAtExit=*) echo archive > \"${a#*=}\" ;;\n"
            "  -XX:AOTMode=*) mode=${a#*=} ;;\n"
            "  -XX:AOTCache=*) cache=${a#*=} ;;\n"
            "  -XX:AOTConfiguration=*) conf=${a#*=} ;;\n"
            "esac; done\n"
            "[ \"$mode\" = record ] && echo configuration > \"$conf\"\n"
            "[ \"$mode\" = create ] && [ -s \"$conf\" ] && echo cache > \"$cache\"\n"
            "exit 0\n",
            0755);
  return home + "/bin/java";
}

// Runs a launch of `java` with the cache in `cache` and returns the
// arguments of its (last) run.
std::string launchWithCache(const std::string& java, const std::string& cache,
                            const std::string& runs,
                            const std::string& option = "") {
  {
    childRunner vm;
    vm.setJavaPath(copy(java));
    vm.setMainClass(copy("Main"));
    vm.addPath(copy(java));  // a class path entry that exists
    if (!option.empty()) vm.addVmOption(copy(option));
    vm.setStartupCacheDirectory(copy(cache));
    vm.run();
  }
  strings all = splitLines(readFile(runs));
  return all.empty() ? "" : all.back();
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

// Java 13 to 23: the first launch archives its classes into a temporary
// file, put in place with its check file; later launches use it; a damaged
// file or a change of options records anew and removes the old files.
TEST_F(jniVmUnixTest, startupCacheArchivesClassesOnJava17) {
  std::string runs = scratch / "runs";
  std::string java = cacheStandIn(scratch / "jdk17", "17.0.2", runs);
  std::string cache = scratch / "cache";

  std::string first = launchWithCache(java, cache, runs);
  EXPECT_TRUE(has(first, "-XX:ArchiveClassesAtExit=" + cache + "/")) << first;
  EXPECT_TRUE(has(first, "-Xlog:cds*=off")) << first;
  strings files = directoryEntries(cache);
  ASSERT_EQ(2u, files.size()) << ::testing::PrintToString(files);
  std::string archive = cache + "/" + files[0];
  EXPECT_EQ(".jsa", files[0].substr(files[0].size() - 4));
  EXPECT_EQ(files[0] + ".ok", files[1]);

  std::string second = launchWithCache(java, cache, runs);
  EXPECT_TRUE(has(second, "-XX:SharedArchiveFile=" + archive + " -Xshare:auto"))
      << second;

  writeFile(archive, "truncat");  // damaged: recorded again
  std::string third = launchWithCache(java, cache, runs);
  EXPECT_TRUE(has(third, "-XX:ArchiveClassesAtExit=")) << third;
  EXPECT_EQ(files, directoryEntries(cache));
  EXPECT_EQ("archive\n", readFile(archive));

  // The user's own files in the directory stay, old or not; a day-old
  // temporary of a killed launch goes with the old key's files.
  const std::string stale = "0123456789abcdef.jsa.Xy12Zw";
  for (const char* name : {"mine.jsa", "notes.txt", stale.c_str()}) {
    writeFile(cache + "/" + name, "x");
    struct timeval old[2] = {{time(nullptr) - 3 * 86400, 0},
                             {time(nullptr) - 3 * 86400, 0}};
    utimes((cache + "/" + name).c_str(), old);
  }
  std::string changed = launchWithCache(java, cache, runs, "-Xmx64m");
  EXPECT_TRUE(has(changed, "-XX:ArchiveClassesAtExit=")) << changed;
  strings after = directoryEntries(cache);
  ASSERT_EQ(4u, after.size()) << ::testing::PrintToString(after);
  EXPECT_NE(files[0], after[0]);  // the old key's files are gone
  EXPECT_EQ("mine.jsa", after[2]);
  EXPECT_EQ("notes.txt", after[3]);
}

// Java 24 and later: the first launch records a configuration; a background
// process creates the cache from it and puts it in place; later launches
// use it.
TEST_F(jniVmUnixTest, startupCacheCreatesAnAheadOfTimeCacheOnJava25) {
  std::string runs = scratch / "runs";
  std::string java = cacheStandIn(scratch / "jdk25", "25", runs);
  std::string cache = scratch / "cache";

  std::string first = launchWithCache(java, cache, runs);
  const std::string recording = "-XX:AOTMode=record -XX:AOTConfiguration=";
  ASSERT_TRUE(has(first, recording + cache + "/")) << first;
  // The cache is named by the key that names the recorded configuration.
  size_t keyAt = first.find(recording) + recording.size() + cache.size() + 1;
  std::string key = first.substr(keyAt, 16);
  // The background creation has finished when the directory holds the
  // cache and its check file, and its temporary files have gone.
  const strings settled = {key + ".aot", key + ".aot.ok"};
  strings files = directoryEntries(cache);
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
       files != settled && std::chrono::steady_clock::now() < deadline;
       files = directoryEntries(cache))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(settled, files);
  strings all = splitLines(readFile(runs));
  ASSERT_EQ(2u, all.size());
  EXPECT_TRUE(has(all[1], "-XX:AOTMode=create")) << all[1];
  EXPECT_TRUE(has(all[1], "-cp " + java)) << all[1];
  EXPECT_FALSE(has(all[1], "Main")) << all[1];

  std::string second = launchWithCache(java, cache, runs);
  EXPECT_TRUE(has(second, "-XX:AOTCache=" + cache + "/" + files[0])) << second;
}

// No cache where the runtime has none or the directory cannot be made:
// the launch runs as without the directive, silently.
TEST_F(jniVmUnixTest, startupCacheStaysOutOfTheWayWhenItCannotWork) {
  std::string runs = scratch / "runs";
  writeFile(scratch / "aFile", "");
  struct {
    const char* name;
    std::string version;
    std::string cache;
  } cases[] = {
      {"Java 8", "1.8.0_392", scratch / "cache8"},
      {"unknown version", "", scratch / "cacheUnknown"},
      {"directory under a file", "17", scratch / "aFile/cache"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string java = cacheStandIn(scratch / c.name, c.version, runs);
    capturedOutput out(STDOUT_FILENO, scratch / "out");
    std::string run = launchWithCache(java, c.cache, runs);
    EXPECT_EQ("", out.finish());
    EXPECT_EQ("-cp " + java + " Main", run);
    EXPECT_FALSE(fileExists(c.cache));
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
    launchWithCache(java, cache, runs);  // records the archive
    strings files = directoryEntries(cache);
    ASSERT_EQ(2u, files.size()) << ::testing::PrintToString(files);
    std::string archive = cache + "/" + files[0];
    c.plant(cache, archive);

    std::string traced;
    std::string run;
    {
      debugTrace tracing;
      capturedOutput out(STDOUT_FILENO, scratch / "out");
      run = launchWithCache(java, cache, runs);
      traced = out.finish();
    }
    EXPECT_EQ("-cp " + java + " Main", run);
    EXPECT_TRUE(has(traced, "startup cache: none ('")) << traced;
    EXPECT_TRUE(has(traced, c.reason)) << traced;
  }
}
