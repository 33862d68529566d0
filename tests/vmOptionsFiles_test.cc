// The VM options files, end to end: programs of both launchers, packed with
// the vmOptionsApp fixture (which prints the VM's input arguments and the
// properties "layer" and "tavimor.vmoptions"), run by a real Java with the
// machine's file, the user's file and "-J-" options. The machine's file
// lies under /etc/<id>/ for a program id of its own: the test makes the
// empty directory, and each launch that needs the file runs in a mount
// namespace of its own (unshare -m) with a file system in memory over that
// directory, so that nothing is ever written to the machine's /etc.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/testSupport.h"
#include "util/pathText.h"

namespace {

const char kFixtureJar[] = FIXTURE_DIR "/vmOptionsApp.jar";
const char kComment[] =
    "mainclass vmoptions.Main\n"
    "vmparam -Dlayer=directive\n";

const uid_t kUser = 4343;
const uid_t kOtherUser = 4242;

// The launcher images the tests pack, by name.
struct launcherKind {
  const char* name;
  std::string image;
};
std::vector<launcherKind> launchers() {
  return {{"launcher-unix", LAUNCHER_UNIX}, {"launcher-mac", LAUNCHER_MAC}};
}

// A program of a unique id in a scratch directory that every user can
// enter; once a launch has needed the machine's file, the empty directory
// /etc/<id> exists until the program goes.
class program {
 public:
  // Packs `launcher` with the fixture. With `appId`, launcher-pack packs
  // it, carrying that id for the desktop; the id is then the app id.
  explicit program(const std::string& launcher, const std::string& appId = "")
      : id(appId.empty() ? uniqueName() : appId),
        exe(dir / (appId.empty() ? id : uniqueName())),
        etc("/etc/" + id),
        machineFile(etc + "/" + id + ".vmoptions") {
    chmod(dir.path().c_str(), 0755);
    if (appId.empty()) {
      packExecutable(launcher, kFixtureJar, kComment, exe);
    } else {
      writeFile(dir / "directives", "vmparam -Dlayer=directive\n");
      runResult packed = runProgram(
          {LAUNCHER_PACK, "-o", exe, "--launcher", launcher, "--mainclass",
           "vmoptions.Main", "--directives", dir / "directives", "--app-id",
           appId, "--terminal", kFixtureJar});
      EXPECT_EQ(0, packed.status) << packed.err;
    }
    isMac = contains(launcher, "launcher-mac");
  }
  ~program() { rmdir(etc.c_str()); }
  program(const program&) = delete;
  program& operator=(const program&) = delete;

  // Runs the program with `args`; with `machineText`, its machine's file
  // holds it for this launch only. `user` >= 0 runs it as that user.
  runResult run(const std::vector<std::string>& args,
                const std::string& machineText = "", int user = -1,
                runOptions options = runOptions()) const {
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), args.begin(), args.end());
    if (isMac && LAUNCHER_SANITIZED)
      leaveTheJavaVmOutOfTheLeakCheck(dir.path(), &options);
    if (machineText.empty()) {
      options.userId = user;
      return runProgram(argv, options);
    }
    mkdir(etc.c_str(), 0755);
    std::string uid = std::to_string(user);
    // A file system in memory over /etc/<id>, the file in it, then the
    // launch (as `user`).
    const std::string script =
        "mount -t tmpfs -o mode=0755 none \"$0\" && "
        "printf %s \"$1\" > \"$0/$2\" && shift 2 && exec \"$@\"";
    std::vector<std::string> command{
        "/usr/bin/unshare", "-m", "/bin/sh", "-c", script, etc, machineText,
        id + ".vmoptions"};
    if (user >= 0)
      command.insert(command.end(), {"/usr/bin/setpriv", "--reuid=" + uid,
                                     "--regid=" + uid, "--clear-groups"});
    command.insert(command.end(), argv.begin(), argv.end());
    return runProgram(command, options);
  }

  scratchDirectory dir;
  const std::string id;
  const std::string exe;
  const std::string etc;
  const std::string machineFile;

 private:
  static std::string uniqueName() {
    static int count = 0;
    return "vmoptions-test-" + std::to_string(getpid()) + "-" +
           std::to_string(++count);
  }
  bool isMac = false;
};

// The values of the "-Dlayer=" input arguments in order, then the
// property "layer" as Java took it. (Under "+DEBUG" the first line of the
// program's output follows the traced command line on its line.)
std::vector<std::string> layers(const std::string& out) {
  std::vector<std::string> found;
  for (const std::string& line : textLines(out)) {
    size_t input = line.find("input=-Dlayer=");
    if (input != std::string::npos)
      found.push_back(line.substr(input + 14));
    else if (startsWith(line, "layer="))
      found.push_back("= " + line.substr(6));
  }
  return found;
}

// The value Java received as "tavimor.vmoptions" ("null" for none).
std::string vmOptionsProperty(const std::string& out) {
  for (const std::string& line : textLines(out))
    if (startsWith(line, "vmoptions=")) return line.substr(10);
  return "<not run>";
}

// Options for a launch whose user's file lies under `configHome`.
runOptions withConfigHome(const std::string& configHome) {
  runOptions options = withJavaOnPath();
  options.environment.push_back("XDG_CONFIG_HOME=" + configHome);
  return options;
}

// Makes `directory` and its parents up to an existing one, mode 0755.
void makeDirectories(const std::string& directory) {
  if (directory == "/" || fileExists(directory)) return;
  makeDirectories(directoryOf(directory));
  ASSERT_EQ(0, mkdir(directory.c_str(), 0755)) << directory;
}

void writeUsersFile(const std::string& path, const std::string& text) {
  makeDirectories(directoryOf(path));
  writeFile(path, text);
}

}  // namespace

// The program's directives, the machine's file, the user's file, then the
// "-J-" options, in that order, the last one of a property winning; +DEBUG
// names the file and line of each option the files added.
TEST(vmOptionsFiles, layersFollowTheDirectivesInOrderWithTheirOrigins) {
  if (!canUnshareMounts()) GTEST_SKIP() << "needs root and unshare -m";
  for (const launcherKind& launcher : launchers()) {
    SCOPED_TRACE(launcher.name);
    program app(launcher.image);
    std::string config = app.dir / "config";
    std::string usersFile = config + "/" + app.id + "/" + app.id + ".vmoptions";
    writeUsersFile(usersFile, "# my own\n\n  -Dlayer=user  \n");
    const std::string machineText = "-Dlayer=machine\n-Dmachine.only=1\n";

    runResult result = app.run({"+DEBUG", "-J-Dlayer=command"}, machineText, -1,
                               withConfigHome(config));
    ASSERT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ((std::vector<std::string>{"directive", "machine", "user",
                                        "command", "= command"}),
              layers(result.out))
        << result.out;
    EXPECT_TRUE(contains(result.out, "vm option -Dlayer=machine (from " +
                                         app.machineFile +
                                         ", line 1)\n"
                                         "vm option -Dmachine.only=1 (from " +
                                         app.machineFile +
                                         ", line 2)\n"
                                         "vm option -Dlayer=user (from " +
                                         usersFile + ", line 3)\n"))
        << result.out;
    EXPECT_EQ(usersFile, vmOptionsProperty(result.out));

    // Without the "-J-" option the user's line wins over the machine's.
    result = app.run({}, machineText, -1, withConfigHome(config));
    ASSERT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(
        (std::vector<std::string>{"directive", "machine", "user", "= user"}),
        layers(result.out))
        << result.out;
    EXPECT_FALSE(contains(result.out, "vm option ")) << result.out;
  }
}

// Without files the launch runs as before, with the property naming where
// the user's file would be, and nothing is made there.
TEST(vmOptionsFiles, missingFilesAddOnlyThePropertyAndMakeNothing) {
  for (const launcherKind& launcher : launchers()) {
    SCOPED_TRACE(launcher.name);
    program app(launcher.image);
    std::string config = app.dir / "config";
    runResult result = app.run({"+DEBUG"}, "", -1, withConfigHome(config));
    ASSERT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ((std::vector<std::string>{"directive", "= directive"}),
              layers(result.out));
    EXPECT_EQ(config + "/" + app.id + "/" + app.id + ".vmoptions",
              vmOptionsProperty(result.out));
    EXPECT_FALSE(fileExists(config));
    EXPECT_FALSE(contains(result.out, "vm option ")) << result.out;
  }
}

// A line that would change what runs ends the launch with status 254 and
// one line naming the file and the line; Java does not start.
TEST(vmOptionsFiles, refusedLinesEndTheLaunchNamingFileAndLine) {
  struct {
    const char* what;
    bool machine;  // in the machine's file, else the user's
    std::string text;
    std::string refused;  // the line as the message shows it
    int line;
  } cases[] = {
      {"another jar", false, "-Xmx64m\n-jar /tmp/other.jar\n",
       "-jar /tmp/other.jar", 2},
      {"an agent", false, "# debugging\n-javaagent:/tmp/agent.jar\n",
       "-javaagent:/tmp/agent.jar", 2},
      {"a main class", false, "com.example.Other\n", "com.example.Other", 1},
      {"the machine's class path", true, "\n\n-cp /tmp\n", "-cp /tmp", 3},
  };
  for (const launcherKind& launcher : launchers()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(launcher.name) + ": " + c.what);
      if (c.machine && !canUnshareMounts()) continue;
      program app(launcher.image);
      std::string config = app.dir / "config";
      std::string usersFile =
          config + "/" + app.id + "/" + app.id + ".vmoptions";
      std::string file = c.machine ? app.machineFile : usersFile;
      if (!c.machine) writeUsersFile(usersFile, c.text);
      runResult result =
          app.run({}, c.machine ? c.text : "", -1, withConfigHome(config));
      EXPECT_EQ(254, result.status) << result.out << result.err;
      EXPECT_EQ("Refusing the VM option '" + c.refused + "' on line " +
                    std::to_string(c.line) + " of '" + file + "': it ",
                result.out.substr(0, result.out.find(": it ") + 5))
          << result.out;
      EXPECT_TRUE(endsWith(result.out,
                           "only adds options to Java, one a "
                           "line.\n"))
          << result.out;
      EXPECT_EQ(1u, textLines(result.out).size()) << result.out;
    }
  }
}

// The user's file in ~/.config is trusted as a configuration file is: the
// user's own is read; another user's, or one that others may write, ends
// the launch.
TEST(vmOptionsFiles, aUsersFileOfAnotherUserIsRefused) {
  if (!canSwitchUsers()) GTEST_SKIP() << "cannot run processes as other users";
  struct {
    const char* what;
    uid_t owner;
    mode_t mode;
    std::string out;  // what the launch prints first, "" when it runs
  } cases[] = {
      {"the user's own", kUser, 0644, ""},
      {"another user's", kOtherUser, 0644,
       "Refusing to read the configuration '@FILE@': it belongs to user "
       "4242. Only configurations of your own or of root are read.\n"},
      {"writable by others", kUser, 0666,
       "Refusing to read the configuration '@FILE@': it is writable by "
       "other users. If it is yours, run: chmod go-w '@FILE@'\n"},
  };
  for (const launcherKind& launcher : launchers()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(launcher.name) + ": " + c.what);
      program app(launcher.image);
      // A user with no entry in the password file: the home is $HOME.
      std::string home = app.dir / "home";
      std::string usersFile =
          home + "/.config/" + app.id + "/" + app.id + ".vmoptions";
      writeUsersFile(usersFile, "-Dlayer=user\n");
      ASSERT_EQ(0, chown(home.c_str(), kUser, kUser));
      ASSERT_EQ(0, chown(usersFile.c_str(), c.owner, c.owner));
      ASSERT_EQ(0, chmod(usersFile.c_str(), c.mode));
      runOptions options = withJavaOnPath();
      options.environment.push_back("HOME=" + home);
      options.unset.push_back("XDG_CONFIG_HOME");
      runResult result = app.run({}, "", kUser, options);
      if (c.out.empty()) {
        EXPECT_EQ(0, result.status) << result.out << result.err;
        EXPECT_EQ((std::vector<std::string>{"directive", "user", "= user"}),
                  layers(result.out))
            << result.out;
        EXPECT_EQ(usersFile, vmOptionsProperty(result.out));
        continue;
      }
      std::string expected = c.out;
      for (size_t at = expected.find("@FILE@"); at != std::string::npos;
           at = expected.find("@FILE@"))
        expected.replace(at, 6, usersFile);
      EXPECT_EQ(254, result.status) << result.out << result.err;
      EXPECT_EQ(expected, result.out);
    }
  }
}

// A program that carries an application id is known by it: its files are
// "<id>/<id>.vmoptions", and the variable named after the id ("-" and "."
// as "_") names the user's file in place of the one in XDG_CONFIG_HOME.
TEST(vmOptionsFiles, theVariableNamesTheUsersFileOfACarriedAppId) {
  std::string appId = "org.example.Vm-options" + std::to_string(getpid());
  std::string variable =
      "ORG_EXAMPLE_VM_OPTIONS" + std::to_string(getpid()) + "_VM_OPTIONS";
  for (const launcherKind& launcher : launchers()) {
    SCOPED_TRACE(launcher.name);
    program app(launcher.image, appId);
    std::string config = app.dir / "config";
    std::string inConfig = config + "/" + appId + "/" + appId + ".vmoptions";
    writeUsersFile(inConfig, "-Dlayer=xdg\n");
    // Under XDG_CONFIG_HOME, by the app id.
    runResult result = app.run({}, "", -1, withConfigHome(config));
    ASSERT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ("= xdg", layers(result.out).back()) << result.out;

    // The variable's file instead, a relative one against the working
    // directory.
    writeFile(app.dir / "named.vmoptions", "-Dlayer=named\n");
    runOptions options = withConfigHome(config);
    options.environment.push_back(variable + "=named.vmoptions");
    options.directory = app.dir.path();
    result = app.run({"+DEBUG"}, "", -1, options);
    ASSERT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ((std::vector<std::string>{"directive", "named", "= named"}),
              layers(result.out))
        << result.out;
    EXPECT_EQ(app.dir / "named.vmoptions", vmOptionsProperty(result.out));
    EXPECT_TRUE(contains(result.out, "vm option -Dlayer=named (from " +
                                         app.dir / "named.vmoptions" +
                                         ", line 1)\n"))
        << result.out;
  }
}
