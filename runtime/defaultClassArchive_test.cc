#include "runtime/defaultClassArchive.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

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
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!fileExists(archive) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fileExists(archive));
  EXPECT_EQ(
      "/\nJAVA_TOOL_OPTIONS=unset\nJDK_JAVA_OPTIONS=unset\n_JAVA_OPTIONS="
      "unset\n"
      "-Xshare:dump\n-XX:SharedArchiveFile\n",
      readFile(home + "/bin/java.log"));
  EXPECT_FALSE(fileExists(own));
  EXPECT_EQ(std::vector<std::string>{}, directoryEntries(dir / "work"));
}
