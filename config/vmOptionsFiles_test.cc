/*
 * Tests the VM options files. It covers parseVmOptions on accepted and refused text, and the form
 * a refused line takes in the message. It covers the id and variable derived from a program and
 * where locateVmOptionsFiles looks under different environments. Through the vmOptionsLayers
 * fixture and real files, it covers the order in which addVmOptionsFiles adds options and how it
 * refuses a file or a line. Each refusal is caught as its thrown message and checked part by part.
 */
#include "config/vmOptionsFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launch/idleVm.h"
#include "tests/support/testSupport.h"
#include "util/pathText.h"
#include "util/userDatabase.h"

using namespace std::string_literals;

namespace {

// The options of `text` as "LINE:OPTION".
std::vector<std::string> parsed(const std::string& text) {
  std::vector<std::string> result;
  // Every call parses as if from "/etc/app.vmoptions", which is the name the refusal messages are
  // expected to show.
  for (const vmOptionLine& option : parseVmOptions(text, "/etc/app.vmoptions"))
    result.push_back(std::to_string(option.line) + ":" + option.option);
  return result;
}

}  // namespace

TEST(vmOptionsFiles, readsOneTrimmedOptionALineWithItsLineNumber) {
  struct {
    const char* what;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"empty", "", {}},
      {"comments and blank lines",
       "# memory\n\n   \n-Xmx2g\n  # indented comment\n-Dx=1\n",
       {"4:-Xmx2g", "6:-Dx=1"}},
      {"blanks trimmed, inner ones kept",
       "\t -Dtitle=two words \t\n",
       {"1:-Dtitle=two words"}},
      {"CR LF and CR line ends",
       "-Xmx1g\r\n-Xss2m\r-Dz=3",
       {"1:-Xmx1g", "2:-Xss2m", "3:-Dz=3"}},
      {"byte-order mark", "\xEF\xBB\xBF-Xmx1g\n", {"1:-Xmx1g"}},
      {"no expansion, no quoting",
       "-Dhome=$HOME\n-Dq='a b'\n-Dw=~/x\n",
       {"1:-Dhome=$HOME", "2:-Dq='a b'", "3:-Dw=~/x"}},
      // Options that only look like refused ones.
      {"look-alikes",
       "-Xmx512m\n-XX:+UseG1GC\n-d64\n-Djava.class.pathological=1\n"
       "--add-opens=java.base/java.lang=ALL-UNNAMED\n-Xshare:auto\n"
       "-XX:+PrintFlagsFinal\n-showversion\n",
       {"1:-Xmx512m", "2:-XX:+UseG1GC", "3:-d64",
        "4:-Djava.class.pathological=1",
        "5:--add-opens=java.base/java.lang=ALL-UNNAMED", "6:-Xshare:auto",
        "7:-XX:+PrintFlagsFinal", "8:-showversion"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, parsed(c.text));
  }
}

// A line that would change what runs ends the launch, naming the file, the
// line and why.
TEST(vmOptionsFiles, refusesLinesThatWouldChangeWhatRuns) {
  // Each constant is the leading part of a reason from vmOptionsFiles.cc, so the check below holds
  // whichever table entry matched.
  const char kProgram[] = "would change what runs";
  const char kAgent[] = "would load an agent";
  const char kMore[] = "would read more options from a file";
  const char kInstead[] = "would make Java do something else";
  const char kNoOption[] = "is no VM option: each line must start with '-'";
  struct {
    std::string line;
    const char* reason;
  } cases[] = {
      {"com.example.Other", kNoOption},
      {"@/tmp/more-options", kNoOption},
      {"Xmx1g", kNoOption},
      {"-jar", kProgram},
      {"-jar other.jar", kProgram},
      {"-cp", kProgram},
      {"-cp /tmp/evil.jar", kProgram},
      {"-classpath=x", kProgram},
      {"--class-path=/tmp/x.jar", kProgram},
      {"-Djava.class.path=/tmp/x.jar", kProgram},
      {"-Xbootclasspath/a:/tmp/x.jar", kProgram},
      {"-m", kProgram},
      {"--module=app/app.Main", kProgram},
      {"-p /mods", kProgram},
      {"--module-path=/mods", kProgram},
      {"--upgrade-module-path=/mods", kProgram},
      {"--patch-module=java.base=/tmp/x", kProgram},
      {"--source 21", kProgram},
      {"-javaagent:/tmp/agent.jar", kAgent},
      {"-agentpath:/tmp/libagent.so", kAgent},
      {"-agentlib:jdwp=transport=dt_socket", kAgent},
      {"-Xrunjdwp:transport=dt_socket", kAgent},
      {"-XX:VMOptionsFile=/tmp/more", kMore},
      {"-XX:Flags=/tmp/flags", kMore},
      {"-version", kInstead},
      {"--version", kInstead},
      {"-help", kInstead},
      {"-X", kInstead},
      {"--list-modules", kInstead},
      {"--dry-run", kInstead},
      {"-Xshare:dump", kInstead},
      {"-Dx=a\tb", "holds a control byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text = "# a comment\n-Xmx1g\n\n" + c.line + "\n-Xss1m\n";
    std::string message = thrownMessage([&] { parsed(text); });
    // Three checks pin down the message: its start, the part that names the file, line and reason,
    // and its fixed ending.
    EXPECT_EQ(0u, message.find("Refusing the VM option '")) << message;
    EXPECT_TRUE(contains(message, "' on line 4 of '/etc/app.vmoptions': it " +
                                      std::string(c.reason)))
        << message;
    EXPECT_TRUE(endsWith(message,
                         ". A VM options file only adds options to "
                         "Java, one a line."))
        << message;
  }
}

// What no terminal shows is written as escapes, a NUL byte too (a C string
// would end there and show less than the line holds).
TEST(vmOptionsFiles, showsTheRefusedLineVisibly) {
  std::string message =
      thrownMessage([] { parsed("-Dx=1\x1b[2J\n-jar\0x\n"s); });
  EXPECT_TRUE(contains(message, "'-Dx=1\\x1B[2J' on line 1")) << message;
  // Here the NUL sits inside the option, so the message must show "-jar x" after "\x00" instead of
  // stopping at "-Dx=a".
  message = thrownMessage([] { parsed("-Xmx1g\n-Dx=a\0-jar x\n"s); });
  EXPECT_TRUE(contains(message, "'-Dx=a\\x00-jar x' on line 2")) << message;
}

TEST(vmOptionsFiles, idIsTheCarriedAppIdElseTheProgramsNameWithoutExtension) {
  // The cases cover an app id taking precedence over the path, a hyphen and a dot turned into '_',
  // only the last extension dropped, a leading dot kept, and digits kept.
  struct {
    const char* appId;
    const char* program;
    const char* id;
    const char* variable;
  } cases[] = {
      {"com.example.Notes", "/opt/notes/notes", "com.example.Notes",
       "COM_EXAMPLE_NOTES_VM_OPTIONS"},
      {"", "/usr/local/bin/my-app", "my-app", "MY_APP_VM_OPTIONS"},
      {"", "/opt/tools/editor.run", "editor", "EDITOR_VM_OPTIONS"},
      {"", "/opt/tools/tool.v2.bin", "tool.v2", "TOOL_V2_VM_OPTIONS"},
      {"", "/home/ann/.hidden", ".hidden", "_HIDDEN_VM_OPTIONS"},
      {"", "/opt/x/App9", "App9", "APP9_VM_OPTIONS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    std::string id = vmOptionsId(c.appId, c.program);
    EXPECT_EQ(c.id, id);
    EXPECT_EQ(c.variable, vmOptionsVariable(id));
  }
}

// The user's file: the variable's, else under an absolute XDG_CONFIG_HOME,
// else under ~/.config; the machine's is always under /etc.
TEST(vmOptionsFiles, findsTheUsersFileAsTheEnvironmentSays) {
  // The default case and the relative-variable case depend on the real home and working directory,
  // so both are read first.
  std::string home = effectiveUserHome();
  ASSERT_NE("", home);
  char working[4096];
  ASSERT_NE(nullptr, getcwd(working, sizeof working));
  struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> environment;
    std::string user;
  } cases[] = {
      {"default", {}, home + "/.config/my-app/my-app.vmoptions"},
      {"XDG_CONFIG_HOME",
       {{"XDG_CONFIG_HOME", "/srv/conf/"}},
       "/srv/conf/my-app/my-app.vmoptions"},
      {"relative XDG_CONFIG_HOME ignored",
       {{"XDG_CONFIG_HOME", "conf"}},
       home + "/.config/my-app/my-app.vmoptions"},
      {"variable wins",
       {{"XDG_CONFIG_HOME", "/srv/conf"},
        {"MY_APP_VM_OPTIONS", "/srv/mine.vmoptions"}},
       "/srv/mine.vmoptions"},
      {"relative variable",
       {{"MY_APP_VM_OPTIONS", "mine.vmoptions"}},
       std::string(working) + "/mine.vmoptions"},
      {"empty variable ignored",
       {{"MY_APP_VM_OPTIONS", ""}, {"XDG_CONFIG_HOME", "/srv/conf"}},
       "/srv/conf/my-app/my-app.vmoptions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    savedEnvironment restore;
    // Both variables are cleared, so each case sees only the ones it lists, whatever the test
    // process inherited.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("MY_APP_VM_OPTIONS");
    for (const auto& [name, value] : c.environment) setenv(name, value, 1);
    vmOptionsFiles files = locateVmOptionsFiles("my-app");
    EXPECT_EQ("/etc/my-app/my-app.vmoptions", files.machine);
    EXPECT_EQ(c.user, files.user);
  }
}

namespace {

// Each test gets a scratch directory, an idleVm that collects options, and both file paths inside
// that directory, with neither file written yet.
class vmOptionsLayers : public ::testing::Test {
 protected:
  scratchDirectory dir;
  idleVm vm;
  vmOptionsFiles files{dir / "machine.vmoptions", dir / "user.vmoptions"};
};

}  // namespace

// The property first, then the machine's options, then the user's, after
// what the directives added; "+DEBUG" names each option's file and line.
TEST_F(vmOptionsLayers, addsTheMachinesThenTheUsersOptionsAfterTheProperty) {
  writeFile(files.machine, "-Xmx1g\n# comment\n-Dlayer=machine\n");
  writeFile(files.user, "\n-Dlayer=user\n");
  // An option already on the vm before the call must stay first, ahead of the property and both
  // files' options.
  vm.addVmOption(createStringCopy("-Dfrom=directive"));
  debugTrace trace;
  capturedOutput out(1, dir / "out");
  addVmOptionsFiles(vm, files);
  std::string printed = out.finish();
  EXPECT_EQ((std::vector<std::string>{
                "-Dfrom=directive", "-Dtavimor.vmoptions=" + files.user,
                "-Xmx1g", "-Dlayer=machine", "-Dlayer=user"}),
            contents(vm.getVmOptions()));
  // The line numbers are those in the files: 3 for "-Dlayer=machine" after a comment, and 2 for
  // "-Dlayer=user" after a blank line. Skipped lines print nothing.
  EXPECT_EQ("vm option -Xmx1g (from " + files.machine + ", line 1)\n" +
                "vm option -Dlayer=machine (from " + files.machine +
                ", line 3)\n" + "vm option -Dlayer=user (from " + files.user +
                ", line 2)\n",
            printed);
}

// A missing file adds nothing and makes nothing; without a place for the
// user's file there is no property either.
TEST_F(vmOptionsLayers, missingFilesAddOnlyTheProperty) {
  // Neither path exists, nor do their parent directories. The directoryEntries check shows that
  // nothing was created in `dir`.
  files.machine = dir / "etc/app/app.vmoptions";
  files.user = dir / "missing/app/app.vmoptions";
  addVmOptionsFiles(vm, files);
  EXPECT_EQ(std::vector<std::string>{"-Dtavimor.vmoptions=" + files.user},
            contents(vm.getVmOptions()));
  EXPECT_EQ(std::vector<std::string>{}, directoryEntries(dir.path()));

  idleVm noUserFile;
  writeFile(dir / "machine", "-Xss1m\n");
  // With an empty user path there is no property, only the machine's option.
  addVmOptionsFiles(noUserFile, {dir / "machine", ""});
  EXPECT_EQ(std::vector<std::string>{"-Xss1m"},
            contents(noUserFile.getVmOptions()));
}

// The files are configuration: one that others may write, or a link of
// another user, is refused as a configuration file is; a refused line
// ends the launch too.
TEST_F(vmOptionsLayers, refusesAFileOthersMayWriteAndAFileWithARefusedLine) {
  writeFile(files.machine, "-Xmx1g\n");
  writeFile(files.user, "-Dlayer=user\n");
  // Mode 0666 makes the user's file writable by others, and that is refused with the exact message
  // compared here.
  ASSERT_EQ(0, chmod(files.user.c_str(), 0666));
  EXPECT_EQ("Refusing to read the configuration '" + files.user +
                "': it is writable by other users. If it is yours, run: "
                "chmod go-w '" +
                files.user + "'",
            thrownMessage([&] { addVmOptionsFiles(vm, files); }));

  // A fresh vm serves each further call, because the call above threw only after it had added the
  // property and the machine's options to `vm`.
  idleVm other;
  writeFile(files.user, "-Xss1m\n-javaagent:/tmp/a.jar\n");
  ASSERT_EQ(0, chmod(files.user.c_str(), 0644));
  EXPECT_TRUE(contains(
      thrownMessage([&] { addVmOptionsFiles(other, files); }),
      "'-javaagent:/tmp/a.jar' on line 2 of '" + files.user + "': it would"));

  // Giving a link another owner needs root. Without root, the rest of the test is skipped, not
  // failed.
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root";
  idleVm linked;
  std::string link = dir / "link.vmoptions";
  ASSERT_EQ(0, symlink(files.machine.c_str(), link.c_str()));
  // The link points at the machine's readable file, so the refusal can only come from the link's
  // owner, 4242.
  ASSERT_EQ(0, lchown(link.c_str(), 4242, 4242));
  EXPECT_TRUE(contains(thrownMessage([&] {
                         addVmOptionsFiles(linked, {files.machine, link});
                       }),
                       "Refusing to read the configuration '" + link +
                           "': it is a symbolic link of user 4242."));
}
