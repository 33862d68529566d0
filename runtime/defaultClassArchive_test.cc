#include "runtime/defaultClassArchive.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/testSupport.h"

namespace {

// A runtime's java program that records where it runs, the option
// variables it sees and its arguments in "<its path>.log", then writes the
// archive that -XX:SharedArchiveFile names.
const char kRecordingJava[] = R"(#!/bin/sh
{
  pwd
  echo "JAVA_TOOL_OPTIONS=${JAVA_TOOL_OPTIONS-unset}"
  echo "JDK_JAVA_OPTIONS=${JDK_JAVA_OPTIONS-unset}"
  echo "_JAVA_OPTIONS=${_JAVA_OPTIONS-unset}"
  for a in "$@"; do echo "${a%%=*}"; done
} > "$0.log"
for a in "$@"; do
  case "$a" in
    -XX:SharedArchiveFile=*) echo archive > "${a#*=}" ;;
  esac
done
)";

}  // namespace

// The dump serves every later launch of the runtime, so none of this
// launch's own reaches it: options in the variables (an archive of the
// user's to overwrite, a log, an agent) are not in its environment, and it
// runs in "/", not in the launch's directory.
TEST(defaultClassArchive, dumpsWithoutTheLaunchsOptionsOrDirectory) {
  scratchDirectory dir;
  std::string home = dir / "jdk";
  for (const char* sub : {"", "/bin", "/lib", "/lib/server"})
    ASSERT_EQ(0, mkdir((home + sub).c_str(), 0755));
  writeFile(home + "/bin/java", kRecordingJava, 0755);
  ASSERT_EQ(0, mkdir((dir / "work").c_str(), 0755));
  std::string own = dir / "own.jsa";

  // The launch is a process of its own: the dump waits for it to end.
  pid_t launch = fork();
  ASSERT_LE(0, launch);
  if (launch == 0) {
    if (chdir((dir / "work").c_str()) != 0) _exit(1);
    setenv("JAVA_TOOL_OPTIONS", "-Xlog:all:file=relative.log", 1);
    setenv("JDK_JAVA_OPTIONS", "-javaagent:agent.jar", 1);
    setenv("_JAVA_OPTIONS", ("-XX:SharedArchiveFile=" + own).c_str(), 1);
    createDefaultClassArchiveLater(home);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(launch, waitpid(launch, &status, 0));
  ASSERT_EQ(0, status);

  std::string archive = home + "/lib/server/classes.jsa";
  ASSERT_TRUE(waitFor([&] { return fileExists(archive); }));
  EXPECT_EQ(
      "/\nJAVA_TOOL_OPTIONS=unset\nJDK_JAVA_OPTIONS=unset\n_JAVA_OPTIONS="
      "unset\n"
      "-Xshare:dump\n-XX:SharedArchiveFile\n",
      readFile(home + "/bin/java.log"));
  EXPECT_FALSE(fileExists(own));
  EXPECT_EQ(std::vector<std::string>{}, directoryEntries(dir / "work"));
}

namespace {

// A runtime home in `dir` whose java program runs `script` (sh) with the
// dump's arguments.
std::string makeRuntime(const scratchDirectory& dir, const std::string& name,
                        const std::string& script) {
  std::string home = dir / name;
  for (const char* sub : {"", "/bin", "/lib", "/lib/server"})
    EXPECT_EQ(0, mkdir((home + sub).c_str(), 0755));
  writeFile(home + "/bin/java", "#!/bin/sh\n" + script, 0755);
  return home;
}

// Calls createDefaultClassArchiveLater(home) from a process of its own,
// which ends at once, as a launch would.
void launchOnce(const std::string& home) {
  pid_t launch = fork();
  ASSERT_LE(0, launch);
  if (launch == 0) {
    createDefaultClassArchiveLater(home);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(launch, waitpid(launch, &status, 0));
  ASSERT_EQ(0, status);
}

}  // namespace

// A dump that was killed (it leaves its temporary archive) is tried again
// by the next launch, which then makes the archive and removes what the
// killed one left; a dump that failed on its own is noted, and not tried
// again within the day.
TEST(defaultClassArchive, aKilledDumpIsTriedAgainAFailedOneNot) {
  // Records that it ran, writes part of the archive, and ends as `how`
  // says, or writes the archive whole when `how` is empty.
  const std::string script =
      "echo ran >> \"$0.runs\"\n"
      "made=\"${2#-XX:SharedArchiveFile=}\"\n"
      "echo part > \"$made\"\n"
      "how=$(cat \"$0.how\")\n"
      "[ -n \"$how\" ] && eval \"$how\"\n"
      "echo archive > \"$made\"\n";
  struct dumpCase {
    const char* name;
    const char* firstDump;
    bool triedAgain;
  } cases[] = {
      {"killed", "kill -KILL $$", true},
      {"ended on SIGTERM as Java does", "exit 143", true},
      {"failed on its own", "exit 1", false},
  };
  for (const dumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    scratchDirectory dir;
    std::string home = makeRuntime(dir, "jdk", script);
    std::string java = home + "/bin/java";
    std::string archive = home + "/lib/server/classes.jsa";
    writeFile(java + ".how", c.firstDump);
    launchOnce(home);
    // The dump has ended once its marker is gone after it ran.
    ASSERT_TRUE(waitFor([&] {
      return fileExists(java + ".runs") && !fileExists(archive + ".creating");
    }));
    EXPECT_FALSE(fileExists(archive));
    EXPECT_EQ(!c.triedAgain, fileExists(archive + ".failed"));

    writeFile(java + ".how", "");
    launchOnce(home);
    if (!c.triedAgain) {
      // Nothing started: no marker, no second run.
      EXPECT_FALSE(fileExists(archive + ".creating"));
      EXPECT_EQ("ran\n", readFile(java + ".runs"));
      continue;
    }
    ASSERT_TRUE(waitFor([&] {
      return fileExists(archive) && !fileExists(archive + ".creating");
    }));
    EXPECT_EQ("archive\n", readFile(archive));
    EXPECT_EQ("ran\nran\n", readFile(java + ".runs"));
    // The killed dump's temporary archive is gone with the second's.
    EXPECT_EQ((std::vector<std::string>{"classes.jsa"}),
              directoryEntries(home + "/lib/server"));
  }
}
