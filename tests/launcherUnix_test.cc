// launcher-unix run as a user runs it: a copy of the program in a scratch
// directory (so that the ".config" beside it and any appended archive belong
// to one test), started with a command line, an environment and a working
// directory. Most tests name a stand-in "java" script through "javapath",
// which records the command line it was given; the tests that need a real
// Java program run the echoApp fixture.
#include <arpa/inet.h>
#include <fcntl.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testSupport.h"
#include "util/pathText.h"

TEST(launcherUnix, reportsMissingConfiguration) {
  scratchDirectory dir;
  std::string copy = dir / "app";
  writeFile(copy, readFile(LAUNCHER_UNIX), 0755);
  runResult result = runProgram({copy});
  EXPECT_EQ(254, result.status);
  EXPECT_NE(std::string::npos, result.out.find("No configuration found"));
}

namespace {

const char kMainClass[] = "e2e/echo/Main";
const char kEchoJar[] = FIXTURE_DIR "/echoApp.jar";

// Records its arguments, one per line, in "<its path>.args", keeps a copy
// of the environment dump named on its command line in "<its path>.envdump"
// (the launcher deletes the original) and ends with the status that an
// "exit:N" parameter asks for, or by the signal that "signal:NAME" names.
// It prints nothing, so that the tests can compare the launcher's own
// output exactly.
const char kStandInJava[] = R"(#!/bin/sh
: > "$0.args"
code=0
for a in "$@"; do
  printf '%s\n' "$a" >> "$0.args"
  case "$a" in
    -Dtavimor.exportenv=*) /bin/cp "${a#-Dtavimor.exportenv=}" "$0.envdump" ;;
    exit:*) code="${a#exit:}" ;;
    signal:*) kill -"${a#signal:}" $$ ;;
  esac
done
exit "$code"
)";

// Replaces every "@DIR@" by `dir` and every "@JAVA@" by `java`.
std::string expand(std::string text, const std::string& dir,
                   const std::string& java = "") {
  const std::pair<std::string, std::string> tokens[] = {{"@DIR@", dir},
                                                        {"@JAVA@", java}};
  for (const auto& [token, value] : tokens) {
    for (size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + value.size()))
      text.replace(at, token.size(), value);
  }
  return text;
}

std::vector<std::string> expandAll(std::vector<std::string> texts,
                                   const std::string& dir) {
  for (std::string& text : texts) text = expand(text, dir);
  return texts;
}

// A scratch directory holding a copy of launcher-unix named "app" and the
// stand-in Java program "java".
struct installation {
  scratchDirectory dir;
  std::string app = dir / "app";
  std::string java = dir / "java";

  installation() {
    writeFile(app, readFile(LAUNCHER_UNIX), 0755);
    writeFile(java, kStandInJava, 0755);
  }
  // Replaces the launcher by one with the fixture archive appended, whose
  // comment is `comment`.
  void appendArchive(const std::string& comment) {
    packExecutable(LAUNCHER_UNIX, kEchoJar, comment, app);
  }
  // Directives that start the stand-in with the fixture's main class.
  std::string standInConfig(const std::string& more = "") const {
    return "javapath " + java + "\nmainclass e2e.echo.Main\n" + more;
  }
  std::string expand(const std::string& text) const {
    return ::expand(text, dir.path(), java);
  }
  bool javaRan() const { return fileExists(java + ".args"); }
  std::vector<std::string> javaArguments() const {
    return textLines(readFile(java + ".args"));
  }
  // The program parameters that the stand-in received: its arguments after
  // the main class.
  std::vector<std::string> javaParameters() const {
    std::vector<std::string> args = javaArguments();
    for (size_t i = 0; i < args.size(); i++)
      if (args[i] == kMainClass)
        return std::vector<std::string>(args.begin() + i + 1, args.end());
    ADD_FAILURE() << "no main class among the Java arguments";
    return {};
  }
  // The boot class path arguments that the stand-in received.
  std::vector<std::string> bootPathArguments() const {
    std::vector<std::string> found;
    for (const std::string& arg : javaArguments())
      if (arg.rfind("-Xbootclasspath/", 0) == 0) found.push_back(arg);
    return found;
  }
};

// True when the Java arguments `args` start with the class path `path`
// alone: where the own file goes on a runtime without a release file.
bool classPathIs(const std::vector<std::string>& args,
                 const std::string& path) {
  return args.size() >= 2 && args[0] == "-cp" && args[1] == path;
}

// ---------------------------------------------------------------------------
// Command line

TEST(launcherUnix, commandLineSwitches) {
  struct scenario {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;  // exact standard output
    bool javaRuns;
    std::vector<std::string> parameters;  // what Java receives
  };
  const scenario scenarios[] = {
      {"+GUI is dropped",
       {"+GUI", "a", "+GUI"},
       0,
       "",
       true,
       {"a", "from beside"}},
      {"look-alikes of switches are parameters",
       {"+debug", "+CONFIGx", "+gui", "+Shell", "+ DEBUG"},
       0,
       "",
       true,
       {"+debug", "+CONFIGx", "+gui", "+Shell", "+ DEBUG", "from beside"}},
      {"+CONFIG last",
       {"a", "+CONFIG"},
       254,
       "+CONFIG must be followed by a path\n",
       false,
       {}},
      {"+CONFIG takes +DEBUG as its path and debug stays off",
       {"+CONFIG", "+DEBUG", "a"},
       0,
       "",
       true,
       {"a", "from +DEBUG"}},
      {"the last +CONFIG wins; switches may stand among parameters",
       {"x", "+CONFIG", "first.config", "+CONFIG", "@DIR@/second.config", "y"},
       0,
       "",
       true,
       {"x", "y", "from second"}},
      {"nothing after -- is a switch or a -J- option",
       {"a", "--", "+DEBUG", "-J-Xmx1g", "+CONFIG", "first.config", "--"},
       0,
       "",
       true,
       {"a", "--", "+DEBUG", "-J-Xmx1g", "+CONFIG", "first.config", "--",
        "from beside"}},
      {"switches and -J- options before -- still count",
       {"+CONFIG", "second.config", "-J-Dj=1", "--", "-J-Dk=1"},
       0,
       "",
       true,
       {"--", "-J-Dk=1", "from second"}},
      {"+VERSION prints the version and starts nothing",
       {"a", "+VERSION", "b"},
       0,
       "launcher " LAUNCHER_VERSION "\n",
       false,
       {}},
      {"+VERSION after -- is a parameter",
       {"--", "+VERSION"},
       0,
       "",
       true,
       {"--", "+VERSION", "from beside"}},
      {"every +CONFIG file must be readable",
       {"+CONFIG", "missing.config", "+CONFIG", "second.config"},
       254,
       "Unable to open '@DIR@/missing.config'\n",
       false,
       {}},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    installation in;
    writeFile(in.app + ".config", in.standInConfig("addparam from beside\n"));
    writeFile(in.dir / "+DEBUG", in.standInConfig("addparam from +DEBUG\n"));
    writeFile(in.dir / "first.config",
              in.standInConfig("addparam from first\n"));
    writeFile(in.dir / "second.config",
              in.standInConfig("addparam from second\n"));
    std::vector<std::string> argv{in.app};
    for (const std::string& arg : s.args) argv.push_back(in.expand(arg));
    runOptions options;
    options.directory = in.dir.path();

    runResult result = runProgram(argv, options);

    EXPECT_EQ(s.status, result.status) << result.out << result.err;
    EXPECT_EQ(in.expand(s.out), result.out);
    EXPECT_EQ("", result.err);
    ASSERT_EQ(s.javaRuns, in.javaRan());
    if (s.javaRuns) {
      EXPECT_EQ(s.parameters, in.javaParameters());
    }
  }
}

// A shell's wildcard can make any name an argument: in a directory that
// holds files named like switches and "-J-" options, "app -- *" hands them
// all to the application as names, and no VM option comes from them.
TEST(launcherUnix, wildcardNamesAfterDashDashStayFileNames) {
  installation in;
  writeFile(in.app + ".config", in.standInConfig());
  mkdir((in.dir / "files").c_str(), 0755);
  const std::vector<std::string> names = {
      "+CONFIG", "+DEBUG", "+SHELL", "+x.config", "-J-javaagent:evil.jar=.txt",
      "a.txt"};
  for (const std::string& name : names)
    writeFile(in.dir / ("files/" + name), "");
  writeFile(in.dir / "files/+x.config", in.standInConfig("vmparam -Devil=1\n"));
  runOptions options;
  options.directory = in.dir / "files";

  runResult result = runProgram(
      {"/bin/sh", "-c", "LC_ALL=C exec \"$0\" -- *", in.app}, options);

  EXPECT_EQ(0, result.status) << result.out << result.err;
  EXPECT_EQ("", result.out);
  ASSERT_TRUE(in.javaRan());
  std::vector<std::string> expected{"--"};
  expected.insert(expected.end(), names.begin(), names.end());
  EXPECT_EQ(expected, in.javaParameters());
  // The VM options: what stands before the main class.
  std::vector<std::string> args = in.javaArguments();
  for (auto arg = args.begin(); arg != args.end() && *arg != kMainClass;
       arg++) {
    EXPECT_EQ(std::string::npos, arg->find("javaagent:evil")) << *arg;
    EXPECT_NE("-Devil=1", *arg);
  }
}

TEST(launcherUnix, javaCommandLineAndDebugTrace) {
  installation in;
  writeFile(in.app + ".config", in.standInConfig("vmparam -Dv=1\n"));

  runOptions options;
  options.environment = {"XDG_CONFIG_HOME=" + in.dir.path()};
  runResult result =
      runProgram({in.app, "+DEBUG", "a b", "-J-Dj=1", "c"}, options);

  EXPECT_EQ(0, result.status) << result.err;
  // The trace ends without a line feed: nothing follows it, as the stand-in
  // prints nothing.
  EXPECT_EQ(in.expand("using config file @DIR@/app.config\n"
                      "java runtime @JAVA@ (unknown version): javapath\n"
                      "@JAVA@ -Dv=1 -Dtavimor.executable.path=@DIR@/app "
                      "-Dtavimor.vmoptions=@DIR@/app/app.vmoptions "
                      "-Dj=1 e2e/echo/Main a b c"),
            result.out);
  // The "-J-" parameter became the last VM option.
  EXPECT_EQ(in.expand("-Dv=1\n-Dtavimor.executable.path=@DIR@/app\n"
                      "-Dtavimor.vmoptions=@DIR@/app/app.vmoptions\n-Dj=1\n"
                      "e2e/echo/Main\na b\nc\n"),
            readFile(in.java + ".args"));
}

// ---------------------------------------------------------------------------
// Configuration sources

TEST(launcherUnix, configurationSourcePrecedence) {
  struct scenario {
    const char* name;
    bool configArgument, beside, archive;
    const char* winner;
  };
  const scenario scenarios[] = {
      {"+CONFIG over all", true, true, true, "from +CONFIG"},
      {"+CONFIG over the file beside", true, true, false, "from +CONFIG"},
      {"+CONFIG over the archive comment", true, false, true, "from +CONFIG"},
      {"the file beside over the archive comment", false, true, true,
       "from beside"},
      {"the file beside alone", false, true, false, "from beside"},
      {"the archive comment alone", false, false, true, "from archive"},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    installation in;
    std::vector<std::string> argv{in.app};
    if (s.archive)
      in.appendArchive(in.standInConfig("addparam from archive\n"));
    if (s.beside)
      writeFile(in.app + ".config", in.standInConfig("addparam from beside\n"));
    if (s.configArgument) {
      writeFile(in.dir / "chosen.config",
                in.standInConfig("addparam from +CONFIG\n"));
      argv.insert(argv.end(), {"+CONFIG", in.dir / "chosen.config"});
    }

    runResult result = runProgram(argv);

    EXPECT_EQ(0, result.status) << result.out << result.err;
    ASSERT_TRUE(in.javaRan()) << result.out;
    EXPECT_EQ(std::vector<std::string>{s.winner}, in.javaParameters());
    // An appended archive puts the executable on the class path,
    // whichever source configures the launch.
    EXPECT_EQ(s.archive, classPathIs(in.javaArguments(), in.app));
    EXPECT_TRUE(in.bootPathArguments().empty());
  }
}

TEST(launcherUnix, launchThroughSymbolicLinkUsesConfigurationBesideTarget) {
  scratchDirectory dir;
  mkdir((dir / "real").c_str(), 0755);
  mkdir((dir / "links").c_str(), 0755);
  std::string target = dir / "real/app";
  std::string link = dir / "links/app";
  std::string java = dir / "real/java";
  writeFile(java, kStandInJava, 0755);
  std::string config = "javapath " + java + "\nmainclass e2e.echo.Main\n";
  packExecutable(LAUNCHER_UNIX, kEchoJar, config + "addparam from archive\n",
                 target);
  writeFile(target + ".config", config + "addparam from beside target\n");
  ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));

  runOptions options;
  options.environment = {"XDG_CONFIG_HOME=" + dir.path()};
  runResult result = runProgram({link, "+DEBUG"}, options);

  EXPECT_EQ(0, result.status) << result.out << result.err;
  EXPECT_EQ("using config file " + target + ".config\n",
            result.out.substr(0, result.out.find('\n') + 1));
  std::vector<std::string> args = textLines(readFile(java + ".args"));
  ASSERT_TRUE(classPathIs(args, link)) << result.out;
  // The archive found through the link puts the link on the class path.
  EXPECT_EQ((std::vector<std::string>{
                "-Dtavimor.executable.path=" + target,
                "-Dtavimor.vmoptions=" + dir / "app/app.vmoptions", kMainClass,
                "from beside target"}),
            std::vector<std::string>(args.begin() + 2, args.end()));
}

// ---------------------------------------------------------------------------
// The launcher's own path

// A program named "app" in the directory "decoy" of `in`, with a
// configuration of its own beside it, that leaves "<its path>.ran" behind
// when it runs: what argument 0 may lead to instead of the launcher.
std::string makeDecoy(const installation& in) {
  std::string decoyDir = in.dir / "decoy";
  mkdir(decoyDir.c_str(), 0755);
  writeFile(decoyDir + "/app", "#!/bin/sh\n: > \"$0.ran\"\n", 0755);
  writeFile(decoyDir + "/app.config", in.standInConfig("addparam decoy\n"));
  return decoyDir;
}

TEST(launcherUnix, argumentZeroCountsOnlyWhenItNamesTheRunningFile) {
  struct scenario {
    const char* name;
    std::string argument0;  // "@DIR@" is the installation's directory
    std::string path;       // PATH; "@DIR@/decoy" holds the decoy
  };
  const scenario scenarios[] = {
      {"a bare name that PATH resolves to another program", "app",
       "@DIR@/decoy"},
      {"a bare name that PATH does not hold", "app", "/nonexistent"},
      {"a path to another program", "@DIR@/decoy/app", "/nonexistent"},
      {"a path to nothing", "@DIR@/missing/app", "/nonexistent"},
      {"an empty argument 0", "", "@DIR@/decoy"},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    installation in;
    std::string decoy = makeDecoy(in) + "/app";
    writeFile(in.app + ".config", in.standInConfig("addparam own\n"));
    runOptions options;
    options.environment = {"PATH=" + in.expand(s.path)};

    runResult result = runProgramAs(
        in.app, {in.expand(s.argument0), "+DEBUG", "given"}, options);

    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(0u, result.out.find("using config file " + in.app + ".config\n"))
        << result.out;
    ASSERT_TRUE(in.javaRan()) << result.out;
    EXPECT_EQ((std::vector<std::string>{"given", "own"}), in.javaParameters());
    std::vector<std::string> args = in.javaArguments();
    EXPECT_NE(args.end(), std::find(args.begin(), args.end(),
                                    "-Dtavimor.executable.path=" + in.app));
    EXPECT_FALSE(fileExists(decoy + ".ran"));
  }
}

// The restart executes the file that runs, not what argument 0 names.
TEST(launcherUnix, restartStartsTheRunningFileAgainWhateverArgumentZeroSays) {
  installation in;
  std::string decoy = makeDecoy(in) + "/app";
  // Ends with the restart code on its first run only.
  writeFile(in.java,
            "#!/bin/sh\n"
            "if [ -e \"$0.runs\" ]; then echo run >> \"$0.runs\"; exit 0; fi\n"
            "echo run > \"$0.runs\"\n"
            "exit 3\n",
            0755);
  writeFile(in.app + ".config", in.standInConfig("restartcode 3\n"));
  runOptions options;
  options.environment = {"PATH=" + in.dir / "decoy"};

  runResult result = runProgramAs(in.app, {"app"}, options);

  EXPECT_EQ(0, result.status) << result.out << result.err;
  EXPECT_EQ("run\nrun\n", readFile(in.java + ".runs"));
  EXPECT_FALSE(fileExists(decoy + ".ran"));
}

// ---------------------------------------------------------------------------
// Failures

TEST(launcherUnix, noConfigurationSourceNamesWhereItLooked) {
  installation in;

  runResult result = runProgram({in.app, "a"});

  EXPECT_EQ(254, result.status);
  EXPECT_EQ(1u, textLines(result.out).size()) << result.out;
  EXPECT_NE(std::string::npos, result.out.find("'" + in.app + ".config'"));
  EXPECT_NE(std::string::npos, result.out.find("'" + in.app + "'"));
  EXPECT_FALSE(in.javaRan());
}

TEST(launcherUnix, failuresAreReportedWithStatus254) {
  struct scenario {
    const char* name;
    std::string beside;  // the ".config" beside the launcher; "" for none
    bool emptyArchive;   // appends an archive with an empty comment
    std::string out;
  };
  const scenario scenarios[] = {
      {"unreadable file beside", "<directory>", false,
       "Unable to open '@DIR@/app.config'\n"},
      {"unreadable include", "@CONFIG@include sub/missing.config\n", false,
       "Unable to open '@DIR@/sub/missing.config'\n"},
      {"unrecognized directive", "@CONFIG@vmparam -Da=b\nbogus 1\n", false,
       "Unrecognized directive 'bogus'\n"},
      {"archive with an empty comment", "", true, "Main class not defined.\n"},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    installation in;
    if (s.emptyArchive) in.appendArchive("");
    if (s.beside == "<directory>") {
      mkdir((in.app + ".config").c_str(), 0755);
    } else if (!s.beside.empty()) {
      std::string text = s.beside;
      text.replace(text.find("@CONFIG@"), 8, in.standInConfig());
      writeFile(in.app + ".config", text);
    }

    runResult result = runProgram({in.app, "a"});

    EXPECT_EQ(254, result.status);
    EXPECT_EQ(in.expand(s.out), result.out);
    EXPECT_EQ("", result.err);
    EXPECT_FALSE(in.javaRan());
  }
}

TEST(launcherUnix, missingJavaProgramEndsWithStatus127) {
  installation in;
  writeFile(in.app + ".config", "javapath nowhere/java\nmainclass a.B\n");

  runResult result = runProgram({in.app});

  EXPECT_EQ(127, result.status);
  EXPECT_EQ("", result.out);
  std::vector<std::string> lines = textLines(result.err);
  ASSERT_EQ(1u, lines.size()) << result.err;
  EXPECT_EQ('\n', result.err.back());
  EXPECT_NE(std::string::npos, lines[0].find(in.dir / "nowhere/java"));
}

// ---------------------------------------------------------------------------
// Environment dump

TEST(launcherUnix, exportenvDumpHoldsTheEscapedEnvironment) {
  installation in;
  writeFile(in.app + ".config", in.standInConfig("exportenv\n"));

  // Exactly these variables, in this order.
  runResult result =
      runProgram({"/usr/bin/env", "-i", "A=1", "B=x\\y", "C=tab\there",
                  "D=caf\xe9", "E=", "F=a=b", in.app});

  EXPECT_EQ(0, result.status) << result.out << result.err;
  ASSERT_TRUE(in.javaRan());
  EXPECT_EQ(
      "A=1\n"
      "B=x\\\\y\n"
      "C=tab\\u0009here\n"
      "D=caf\\u00e9\n"
      "E=\n"
      "F=a=b\n",
      readFile(in.java + ".envdump"));
  std::vector<std::string> args = in.javaArguments();
  std::string option = "-Dtavimor.exportenv=";
  std::string dump;
  for (const std::string& arg : args)
    if (arg.rfind(option, 0) == 0) dump = arg.substr(option.size());
  EXPECT_EQ(0u, dump.rfind("/tmp/tavimor-envdump-", 0)) << dump;
  EXPECT_FALSE(fileExists(dump));
}

TEST(launcherUnix, exportenvDumpIsRemovedWhateverTheOutcome) {
  struct scenario {
    const char* name;
    std::string more;  // directives after "exportenv"
    std::vector<std::string> args;
    int status;
    bool javaRuns;
  };
  const scenario scenarios[] = {
      {"Java succeeds", "", {}, 0, true},
      {"Java fails", "", {"exit:3"}, 3, true},
      {"a message after the dump was written", "bogus\n", {}, 254, false},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    installation in;
    writeFile(in.app + ".config", in.standInConfig("exportenv\n" + s.more));
    std::string marker = "E2E_DUMP_MARKER=" + in.dir.path();
    runOptions options;
    options.environment = {marker};
    std::vector<std::string> argv{in.app};
    argv.insert(argv.end(), s.args.begin(), s.args.end());

    runResult result = runProgram(argv, options);

    EXPECT_EQ(s.status, result.status) << result.out << result.err;
    ASSERT_EQ(s.javaRuns, in.javaRan());
    if (s.javaRuns) {
      EXPECT_NE(std::string::npos,
                readFile(in.java + ".envdump").find(marker + "\n"));
    }
    EXPECT_EQ(std::vector<std::string>{}, dumpsWith(marker));
  }
}

// A Java program that a signal ends while the launcher waits for it (an
// environment dump makes it wait) ends the launcher by the same signal, as
// when the launcher becomes Java: whoever started it sees the same end
// either way. The dump is gone first.
TEST(launcherUnix, javaEndedBySignalEndsTheLauncherByTheSameSignal) {
  const std::pair<const char*, int> signals[] = {
      {"KILL", SIGKILL}, {"TERM", SIGTERM}, {"INT", SIGINT}};
  for (const auto& [name, number] : signals) {
    SCOPED_TRACE(name);
    installation in;
    writeFile(in.app + ".config", in.standInConfig("exportenv\n"));
    std::string marker = "E2E_DUMP_MARKER=" + in.dir.path();
    std::string parameter = std::string("signal:") + name;
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      putenv(&marker[0]);
      execl(in.app.c_str(), in.app.c_str(), parameter.c_str(), (char*)nullptr);
      _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    ASSERT_TRUE(in.javaRan());
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(number, WTERMSIG(status));
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_EQ(std::vector<std::string>{}, dumpsWith(marker));
  }
}

// A parent that ignores SIGCHLD hands that on to the launcher: waiting for
// Java must still work, and Java starts with the default SIGCHLD.
TEST(launcherUnix, anInheritedIgnoredChildSignalBreaksNoWait) {
  struct scenario {
    const char* name;
    std::string more;  // directives
    int status;
  };
  const scenario scenarios[] = {
      {"the launcher waits for Java", "exportenv\n", 3},
      {"the launcher becomes Java", "", 3},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    installation in;
    writeFile(in.java,
              "#!/bin/sh\n"
              "grep '^SigIgn:' /proc/$$/status > \"$0.ignored\"\n"
              "exit 3\n",
              0755);
    writeFile(in.app + ".config", in.standInConfig(s.more));
    runOptions options;
    options.ignoredSignals = {SIGCHLD};

    runResult result = runProgram({in.app}, options);

    EXPECT_EQ(s.status, result.status) << result.out << result.err;
    EXPECT_EQ("", result.out);
    std::string line = readFile(in.java + ".ignored");
    ASSERT_EQ(0u, line.find("SigIgn:")) << line;
    unsigned long long mask = strtoull(line.c_str() + 7, nullptr, 16);
    EXPECT_FALSE(mask & (1ULL << (SIGCHLD - 1))) << line;
  }
}

// ---------------------------------------------------------------------------
// Forwarding to a running instance

TEST(launcherUnix, shellForwardsEachParameterToTheRunningInstance) {
  installation in;
  localSocket instance(true);
  writeFile(
      in.app + ".config",
      in.standInConfig("socket " + std::to_string(instance.getPort()) + "\n"));
  mkdir((in.dir / "work").c_str(), 0755);
  runOptions options;
  options.directory = in.dir / "work";

  runResult result = runProgram(
      {in.app, "a.txt", "+SHELL", "sub/../b c.txt", "/abs/d", "-J-Xmx64m"},
      options);

  EXPECT_EQ(0, result.status) << result.out << result.err;
  EXPECT_EQ("", result.out);
  EXPECT_EQ("", result.err);
  EXPECT_FALSE(in.javaRan());
  EXPECT_EQ(expandAll({"open @DIR@/work/a.txt", "open @DIR@/work/b c.txt",
                       "open /abs/d", "open @DIR@/work/-J-Xmx64m"},
                      in.dir.path()),
            instance.messages());
}

// After "--", the switches are file names to forward; the "--" itself is
// no file and is not sent.
TEST(launcherUnix, shellForwardsWhatFollowsDashDashAsFiles) {
  installation in;
  localSocket instance(true);
  writeFile(
      in.app + ".config",
      in.standInConfig("socket " + std::to_string(instance.getPort()) + "\n"));
  runOptions options;
  options.directory = in.dir.path();

  runResult result =
      runProgram({in.app, "+SHELL", "--", "+DEBUG", "-J-x.txt"}, options);

  EXPECT_EQ(0, result.status) << result.out << result.err;
  EXPECT_EQ("", result.out);
  EXPECT_FALSE(in.javaRan());
  EXPECT_EQ(
      expandAll({"open @DIR@/+DEBUG", "open @DIR@/-J-x.txt"}, in.dir.path()),
      instance.messages());
}

TEST(launcherUnix, shellWithoutParametersSendsNothingAndStartsNothing) {
  installation in;
  localSocket instance(true);
  writeFile(
      in.app + ".config",
      in.standInConfig("socket " + std::to_string(instance.getPort()) + "\n"));

  runResult result = runProgram({in.app, "+SHELL"});

  EXPECT_EQ(0, result.status) << result.out << result.err;
  EXPECT_EQ("", result.out);
  EXPECT_FALSE(in.javaRan());
  EXPECT_EQ(std::vector<std::string>{}, instance.messages());
}

// "+OPEN", what a desktop entry runs: files go to a running instance as
// with "+SHELL", but a launch that names none (from the menu) starts Java.
TEST(launcherUnix, openForwardsFilesButStartsJavaWithoutAny) {
  struct scenario {
    std::vector<std::string> files;
    bool forwarded;
  };
  const scenario scenarios[] = {
      {{"/a.notes", "/b.notes"}, true},
      {{}, false},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.files.size());
    installation in;
    localSocket instance(true);
    writeFile(in.app + ".config",
              in.standInConfig("socket " + std::to_string(instance.getPort()) +
                               "\n"));
    std::vector<std::string> argv{in.app, "+OPEN"};
    argv.insert(argv.end(), s.files.begin(), s.files.end());

    runResult result = runProgram(argv);

    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(!s.forwarded, in.javaRan());
    std::vector<std::string> sent;
    for (const std::string& file : s.files) sent.push_back("open " + file);
    EXPECT_EQ(sent, instance.messages());
  }
}

TEST(launcherUnix, shellStartsJavaWhenNoInstanceListens) {
  struct scenario {
    const char* name;
    bool socketDirective;
    bool debug;
  };
  const scenario scenarios[] = {
      {"nothing listens on the port", true, false},
      {"nothing listens, traced", true, true},
      {"no socket directive", false, false},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    installation in;
    localSocket closedPort(false);
    writeFile(in.app + ".config",
              in.standInConfig(
                  s.socketDirective
                      ? "socket " + std::to_string(closedPort.getPort()) + "\n"
                      : ""));
    std::vector<std::string> argv{in.app, "+SHELL", "a", "-J-Xmx64m", "b"};
    if (s.debug) argv.push_back("+DEBUG");
    runOptions options;
    options.directory = in.dir.path();

    runResult result = runProgram(argv, options);

    EXPECT_EQ(0, result.status) << result.out << result.err;
    ASSERT_TRUE(in.javaRan());
    std::vector<std::string> args = in.javaArguments();
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ("-Xmx64m", args[args.size() - 4]);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), in.javaParameters());
    if (s.debug) {
      EXPECT_EQ(0u, result.out.find(in.expand("using config file @DIR@/"
                                              "app.config\n"
                                              "sendCommand open @DIR@/a\n")))
          << result.out;
      EXPECT_EQ("Can't send message\n", result.err);
    } else {
      EXPECT_EQ("", result.out);
      EXPECT_EQ("", result.err);
    }
  }
}

// A listening local socket that belongs to `owner`: the kernel makes the
// file-system user id of the creating thread the socket's owner, and that id
// can be changed for the calling thread alone.
std::unique_ptr<localSocket> listenerOwnedBy(uid_t owner) {
  uid_t previous = setfsuid(owner);
  std::unique_ptr<localSocket> socket(new localSocket(true));
  setfsuid(previous);
  return socket;
}

TEST(launcherUnix, shellForwardsOnlyToAListenerOfTheSameUser) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to own sockets and run as another user";
  const uid_t nobody = 65534;
  struct scenario {
    const char* name;
    uid_t listener, launcher;
    bool debug;
    bool forwarded;
  };
  const scenario scenarios[] = {
      {"another user listens", 0, nobody, false, false},
      {"another user listens, traced", 0, nobody, true, false},
      {"the launcher's user listens", nobody, nobody, false, true},
      {"root's launcher and another user's listener", nobody, 0, true, false},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    installation in;
    // The stand-in, run as the launcher's user, writes beside itself; the
    // directory is sticky, so that the launcher may trust root's stand-in
    // there.
    chmod(in.dir.path().c_str(), 01777);
    std::unique_ptr<localSocket> instance = listenerOwnedBy(s.listener);
    const int port = instance->getPort();
    writeFile(in.app + ".config",
              in.standInConfig("socket " + std::to_string(port) + "\n"));
    std::vector<std::string> argv{in.app, "+SHELL", "/a.txt", "/b.txt"};
    if (s.debug) argv.push_back("+DEBUG");
    runOptions options;
    options.userId = s.launcher;

    runResult result = runProgram(argv, options);

    EXPECT_EQ(0, result.status) << result.out << result.err;
    if (s.forwarded) {
      EXPECT_EQ((std::vector<std::string>{"open /a.txt", "open /b.txt"}),
                instance->messages());
      EXPECT_FALSE(in.javaRan());
      continue;
    }
    // As when no instance runs: Java gets it all. The owner is known only
    // once the connection is made, so the listener sees one connection,
    // which carries nothing.
    EXPECT_EQ(std::vector<std::string>{""}, instance->messages());
    ASSERT_TRUE(in.javaRan()) << result.out << result.err;
    EXPECT_EQ((std::vector<std::string>{"/a.txt", "/b.txt"}),
              in.javaParameters());
    EXPECT_EQ(std::string::npos, result.out.find("sendCommand open /b.txt"))
        << result.out;
    EXPECT_EQ(s.debug ? "Not forwarding: the socket that took the connection "
                        "on port " +
                            std::to_string(port) + " belongs to user " +
                            std::to_string(s.listener) + ", not to user " +
                            std::to_string(s.launcher) + "\n"
                      : "",
              result.err);
  }
}

// Another user's program that opens and closes a listener on the port
// over and over, to catch a launch between a look at the listener and its
// connection: the owner is checked on the connection itself, so whatever
// the timing, the program receives connections but never a path.
TEST(launcherUnix, shellSendsNothingToAListenerThatComesAndGoes) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to own sockets and run as another user";
  const uid_t attacker = 4242, victim = 65534;
  installation in;
  // Sticky: the victim's launcher trusts root's stand-in there.
  chmod(in.dir.path().c_str(), 01777);
  int port;
  {
    localSocket probe(false);
    port = probe.getPort();
  }
  writeFile(in.app + ".config",
            in.standInConfig("socket " + std::to_string(port) + "\n"));
  std::atomic<bool> done(false);
  std::atomic<int> connections(0);
  std::vector<std::string> received;
  std::thread listener([&] {
    setfsuid(attacker);
    while (!done) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      int on = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      struct sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(port);
      if (bind(fd, (struct sockaddr*)&address, sizeof address) == 0 &&
          listen(fd, 16) == 0) {
        struct pollfd waiting = {fd, POLLIN, 0};
        if (poll(&waiting, 1, 2) == 1) {
          int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
          if (connection >= 0) {
            connections++;
            std::string message;
            char buffer[256];
            ssize_t n;
            while ((n = read(connection, buffer, sizeof buffer)) > 0)
              message.append(buffer, n);
            if (!message.empty()) received.push_back(message);
            close(connection);
          }
        }
      }
      close(fd);
    }
  });
  runOptions options;
  options.userId = victim;
  int launches = 0;
  // Launches until the listener has taken a good number of connections.
  for (; launches < 400 && connections < 20; launches++) {
    unlink((in.java + ".args").c_str());
    runResult result = runProgram(
        {in.app, "+SHELL", "/secret/" + std::to_string(launches)}, options);
    ASSERT_EQ(0, result.status) << result.out << result.err;
    ASSERT_TRUE(in.javaRan()) << "launch " << launches;
  }
  done = true;
  listener.join();
  EXPECT_EQ(std::vector<std::string>{}, received);
  EXPECT_LE(20, connections.load()) << launches << " launches";
}

// A listener whose queue is full never answers a connection: after about
// two seconds the launcher gives up and starts Java instead of hanging, and
// a SIGTERM while it waits ends it at once.
TEST(launcherUnix, shellGivesUpOnAListenerThatNeverAnswers) {
  struct scenario {
    const char* name;
    bool terminated;
  };
  for (const scenario& s : {scenario{"given up", false},
                            scenario{"terminated while connecting", true}}) {
    SCOPED_TRACE(s.name);
    installation in;
    int full = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(0, bind(full, (struct sockaddr*)&address, length));
    ASSERT_EQ(0, getsockname(full, (struct sockaddr*)&address, &length));
    ASSERT_EQ(0, listen(full, 0));
    const int port = ntohs(address.sin_port);
    // Connections that nobody accepts fill the queue.
    std::vector<int> waiting;
    for (int i = 0; i < 4; i++) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      // Non-blocking: it returns at once, the connection pending.
      (void)connect(fd, (struct sockaddr*)&address, sizeof address);
      waiting.push_back(fd);
    }
    writeFile(
        in.app + ".config",
        in.standInConfig("exportenv\nsocket " + std::to_string(port) + "\n"));
    std::string marker = "E2E_DUMP_MARKER=" + in.dir.path();
    runOptions options;
    options.environment = {marker};
    // The launcher, found by its path on its command line (under valgrind
    // it is not argument 0), is sent SIGTERM once one of its sockets calls
    // the port and has no answer yet (SYN_SENT, as the queue's own
    // fillers beyond its length are too).
    std::atomic<bool> done(false);
    std::thread terminator([&] {
      if (!s.terminated) return;
      char hexPort[8];
      snprintf(hexPort, sizeof hexPort, ":%04X", port);
      while (!done) {
        std::set<std::string> calling;
        for (const std::string& line : textLines(readFile("/proc/net/tcp"))) {
          std::vector<std::string> fields;
          for (size_t at = line.find_first_not_of(' '); at != std::string::npos;
               at = line.find_first_not_of(' ', line.find(' ', at)))
            fields.push_back(line.substr(at, line.find(' ', at) - at));
          if (fields.size() > 9 && fields[3] == "02" && fields[2].size() > 5 &&
              fields[2].compare(fields[2].size() - 5, 5, hexPort) == 0)
            calling.insert("socket:[" + fields[9] + "]");
        }
        for (const std::string& pid : directoryEntries("/proc")) {
          if (readFile("/proc/" + pid + "/cmdline").find(in.app + '\0') ==
              std::string::npos)
            continue;
          std::string fds = "/proc/" + pid + "/fd";
          for (const std::string& fd : directoryEntries(fds)) {
            char target[64] = {};
            if (readlink((fds + "/" + fd).c_str(), target, sizeof target - 1) >
                    0 &&
                calling.count(target)) {
              kill(atoi(pid.c_str()), SIGTERM);
              return;
            }
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });

    runResult result = runProgram({in.app, "+SHELL", "/a.txt"}, options);
    done = true;
    terminator.join();

    for (int fd : waiting) close(fd);
    close(full);
    if (s.terminated) {
      EXPECT_EQ(128 + SIGTERM, result.status) << result.out << result.err;
      EXPECT_FALSE(in.javaRan());
    } else {
      EXPECT_EQ(0, result.status) << result.out << result.err;
      ASSERT_TRUE(in.javaRan());
      EXPECT_EQ((std::vector<std::string>{"/a.txt"}), in.javaParameters());
    }
    EXPECT_EQ(std::vector<std::string>{}, dumpsWith(marker));
  }
}

// ---------------------------------------------------------------------------
// Runs with a real Java runtime

std::string javaVersionOf(const std::string& home) {
  for (const std::string& line : textLines(readFile(home + "/release")))
    if (line.rfind("JAVA_VERSION=", 0) == 0) return line.substr(13);
  return "";
}

// Checks what the echoApp fixture reports for a single-file executable
// `app` started with `argument` and made with "vmparam -Dx=y".
void expectSingleFileLaunch(const runResult& result, const std::string& app,
                            const std::string& argument) {
  EXPECT_EQ(7, result.status) << result.out << result.err;
  std::vector<std::string> lines = textLines(result.out);
  auto has = [&](const std::string& line) {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  };
  EXPECT_TRUE(has("arg=" + argument)) << result.out;
  EXPECT_TRUE(has("arg=show:x")) << result.out;
  EXPECT_TRUE(has("prop x=y")) << result.out;
  EXPECT_TRUE(has("prop tavimor.executable.path=" + app)) << result.out;
  // The classes come out of the executable itself, on the class path.
  EXPECT_TRUE(has("loader=application")) << result.out;
  EXPECT_TRUE(has("resource=jar:file:" + app + "!/e2e/echo/Main.class"))
      << result.out;
}

TEST(launcherUnix, singleFileExecutableRunsWithTheInstalledJava) {
  scratchDirectory dir;
  std::string app = dir / "app";
  packExecutable(LAUNCHER_UNIX, kEchoJar,
                 "vmparam -Dx=y\nmainclass e2e.echo.Main\n", app);

  runResult result =
      runProgram({app, "two words", "show:x", "exit:7"}, withJavaOnPath());

  expectSingleFileLaunch(result, app, "two words");
}

TEST(launcherUnix, singleFileExecutableRunsWithAnotherJdkFromJavaHome) {
  std::string defaultVersion = javaVersionOf(javaHomeOf(JAVA_PROGRAM));
  std::vector<std::string> others;
  glob_t found;
  if (glob("/usr/lib/jvm/*/bin/java", 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; i++) {
      std::string home(found.gl_pathv[i]);
      home.erase(home.rfind("/bin/java"));
      std::string version = javaVersionOf(home);
      std::string canonical = canonicalPath(home);
      if (canonical.empty()) continue;
      bool known = false;
      for (const std::string& other : others) known |= other == canonical;
      if (!version.empty() && version != defaultVersion && !known)
        others.push_back(canonical);
    }
    globfree(&found);
  }
  if (others.empty()) GTEST_SKIP() << "no JDK besides " << defaultVersion;

  for (const std::string& home : others) {
    SCOPED_TRACE(home);
    scratchDirectory dir;
    std::string app = dir / "app";
    packExecutable(LAUNCHER_UNIX, kEchoJar,
                   "vmparam -Dx=y\nmainclass e2e.echo.Main\n", app);
    runOptions options;
    options.environment = {"JAVA_HOME=" + home};

    runResult result =
        runProgram({app, "one", "show:x", "show:java.home", "exit:7"}, options);

    expectSingleFileLaunch(result, app, "one");
    EXPECT_NE(std::string::npos,
              result.out.find("prop java.home=" + home + "\n"))
        << result.out;
  }
}

TEST(launcherUnix, restartCodeStartsTheLauncherAgain) {
  scratchDirectory dir;
  std::string app = dir / "app";
  packExecutable(LAUNCHER_UNIX, kEchoJar,
                 "restartcode 3\nmainclass e2e.echo.Main\n", app);
  std::string counter = dir / "runs";
  std::string argument = "restart:" + counter + ":3";

  runResult result = runProgram({app, argument}, withJavaOnPath());

  EXPECT_EQ(0, result.status) << result.out << result.err;
  EXPECT_EQ("2", readFile(counter));
  // The second launch got the same arguments as the first.
  std::vector<std::string> argumentLines;
  for (const std::string& line : textLines(result.out))
    if (line.rfind("arg=", 0) == 0) argumentLines.push_back(line);
  EXPECT_EQ(std::vector<std::string>(2, "arg=" + argument), argumentLines);
}

TEST(launcherUnix, sigtermReachesJavaAndTheDumpIsRemoved) {
  scratchDirectory dir;
  std::string app = dir / "app";
  packExecutable(LAUNCHER_UNIX, kEchoJar,
                 "exportenv\nmainclass e2e.echo.Main\n", app);
  std::string ready = dir / "ready";
  std::string marker = "E2E_DUMP_MARKER=" + dir.path();
  runOptions options = withJavaOnPath();
  options.environment.push_back(marker);
  options.timeoutSeconds = 180;

  // Java announces its parent, the launcher, once it runs; the launcher is
  // then sent SIGTERM.
  std::atomic<bool> done(false);
  std::string announcement;
  std::thread terminator([&] {
    while (!done && !fileExists(ready))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done) return;
    announcement = readFile(ready);
    pid_t launcher = atoi(textLines(announcement)[0].substr(9).c_str());
    // Only the launcher itself: were Java orphaned, its parent would be
    // another process.
    std::string commandLine =
        readFile("/proc/" + std::to_string(launcher) + "/cmdline");
    if (commandLine.find(app + '\0') != std::string::npos)
      kill(launcher, SIGTERM);
  });
  runResult result = runProgram({app, "sleep:" + ready}, options);
  done = true;
  terminator.join();

  EXPECT_EQ(143, result.status) << result.out << result.err;
  EXPECT_EQ("dump=present", textLines(announcement + "\n\n").at(1));
  EXPECT_EQ(std::vector<std::string>{}, dumpsWith(marker));
}

}  // namespace
