// The argument file that carries an over-long command line to Java 9 and
// later, read by the real `java`: every argument must reach the program
// exactly as it would from the command line itself.
#include "runners/childProcess/argumentFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/javaRuntimeVersion.h"
#include "tests/support/testSupport.h"
#include "util/strings.h"

namespace {

TEST(argumentFile, javaReadsEveryArgumentAsOnItsCommandLine) {
  // Versions below 9 are skipped before anything is written.
  if (getProgramRuntimeVersion(JAVA_PROGRAM) < 9)
    GTEST_SKIP() << JAVA_PROGRAM << " reads no argument files";
  // Each argument holds something that argument-file parsing or a shell could treat in a special
  // way: empty text, blanks, control bytes, quotes, backslashes, "#", "@", "-J", shell characters
  // and bytes above 0x7F.
  const std::vector<std::string> arguments = {
      "plain",
      "",
      "two words",
      "  blanks around  ",
      "tab\there",
      "line\nfeed",
      "carriage\rreturn",
      "form\ffeed",
      "double\"quote",
      "\"quoted\"",
      "single'quote",
      "back\\slash",
      "trailing backslash\\",
      "\\\\server\\share\\",
      "\\\"",
      "# not a comment",
      "@not-a-file",
      "-J-Xmx1g",
      "$HOME * ~",
      "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
      "\x01\x1f\x7f",
  };
  std::vector<std::string> command = {JAVA_PROGRAM, "-cp",
                                      FIXTURE_DIR "/hardeningApp.jar",
                                      "hardening.PrintArgs"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (const std::string& arg : command)
    argv.push_back(const_cast<char*>(arg.c_str()));
  // The vector is null-terminated like main's argument vector, and the strings it points to stay
  // owned by command.
  argv.push_back(nullptr);
  ownedString file(writeArgumentFile(argv.data()));
  runOptions options;
  // Both runs get the same environment, so only the route the arguments take differs.
  options.environment = {"LC_ALL=C.UTF-8"};

  runResult viaFile =
      runProgram({JAVA_PROGRAM, "@" + std::string(file.get())}, options);
  unlink(file.get());
  runResult direct = runProgram(command, options);

  // This is an assertion because, if the direct run fails, comparing the two outputs says nothing.
  ASSERT_EQ(0, direct.status) << direct.err;
  EXPECT_EQ(0, viaFile.status) << viaFile.err;
  // The first line that PrintArgs prints must report every argument, including the empty one.
  EXPECT_EQ("count " + std::to_string(arguments.size()) + "\n",
            direct.out.substr(0, direct.out.find('\n') + 1));
  EXPECT_EQ(direct.out, viaFile.out);
}

}  // namespace
