/*
 * Checks the three ways directives are made and vetted: command-line values turned into lines,
 * directives-file text ended and stripped of a byte-order mark, and directiveCheck running lines
 * through the configuration reader. Refusals are compared with the exact message that
 * thrownMessage catches. Table-driven cases carry a SCOPED_TRACE label, so a failure names its
 * case.
 */
#include "pack/directives.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/testSupport.h"

namespace {

TEST(createCommandDirectives, writesOneLinePerValue) {
  EXPECT_EQ("mainclass app.Main\nvmparam -Xmx1g\nvmparam -Dname=a b\n",
            createCommandDirectives("app.Main", {"-Xmx1g", "-Dname=a b"}));
  EXPECT_EQ("vmparam -Xss2m\n", createCommandDirectives("", {"-Xss2m"}));
  // With no main class and no options the text is empty, not a lone line feed.
  EXPECT_EQ("", createCommandDirectives("", {}));
  // The startupcache line comes after every option line.
  EXPECT_EQ("vmparam -Xss2m\nstartupcache\n",
            createCommandDirectives("", {"-Xss2m"}, true));
}

TEST(createCommandDirectives, refusesValuesThatWouldSplitOrVanish) {
  struct refusalCase {
    std::string mainClass;
    std::string option;
    std::string message;
  };
  // Messages stay one line: the bytes that would not show are escaped.
  const refusalCase cases[] = {
      {"", "-Da=1\nmainclass x",
       "the VM option '-Da=1\\x0Amainclass x' holds a line break"},
      {"a\rb", "", "the main class 'a\\x0Db' holds a line break"},
      // A NUL would end the launcher's reading of every later directive.
      {std::string("demo.He\0llo", 11), "",
       "the main class 'demo.He\\x00llo' holds a control byte"},
      {"", "-Dcolour=\x1b[31m",
       "the VM option '-Dcolour=\\x1B[31m' holds a control byte"},
      {"", "-Da=\tb", "the VM option '-Da=\\x09b' holds a control byte"},
      {"a.B\x7f", "", "the main class 'a.B\\x7F' holds a control byte"},
      {"a", "", "an empty VM option was given"},
  };
  // Each case passes its option as a one-element list. Where the main class is refused it is
  // checked first, so the empty option in those cases is never reached; only the last case, with a
  // valid main class, reaches the empty-option refusal.
  for (const refusalCase& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.message, thrownMessage([&] {
                createCommandDirectives(c.mainClass, {c.option});
              }));
  }
  // Bytes from 0x80 up are no control bytes: UTF-8 names pass.
  EXPECT_EQ("mainclass caf\xc3\xa9.Main\n",
            createCommandDirectives("caf\xc3\xa9.Main", {}));
}

TEST(createFileDirectives, endsTheLastLine) {
  EXPECT_EQ("vmparam -Xmx1g\n", createFileDirectives("vmparam -Xmx1g", "d"));
  EXPECT_EQ("a\r\nb\r\n", createFileDirectives("a\r\nb\r\n", "d"));
  // Empty text gets no line feed added.
  EXPECT_EQ("", createFileDirectives("", "d"));
}

TEST(createFileDirectives, refusesControlBytesNamingTheLine) {
  struct controlCase {
    std::string text;
    std::string where;  // line and byte as the message names them
  };
  const controlCase cases[] = {
      {std::string("mainclass a.B\0vmparam -Xmx1g\n", 29),
       "line 1 holds the control byte \\x00"},
      {"vmparam -Da\r\n# note\r\naddparam \x01\r\n",
       "line 3 holds the control byte \\x01"},
      {"a\rb\rc\x1b\r", "line 3 holds the control byte \\x1B"},
      {"vmparam\t-Xmx1g\n", "line 1 holds the control byte \\x09"},
      {"\n\n# \x7f\n", "line 3 holds the control byte \\x7F"},
      {"\xEF\xBB\xBF"
       "a\n\x0c",
       "line 2 holds the control byte \\x0C"},
  };
  for (const controlCase& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(
        "directives file 'd.txt', " + c.where + ", which no directive may hold",
        thrownMessage([&] { createFileDirectives(c.text, "d.txt"); }));
  }
}

TEST(createFileDirectives, dropsAByteOrderMark) {
  // Kept, it would land amid the comment, after the command line's
  // directives, where the launcher refuses it.
  EXPECT_EQ("vmparam -Xmx1g\n",
            createFileDirectives("\xEF\xBB\xBFvmparam -Xmx1g", "d"));
  // A file holding only a byte-order mark comes to empty text, with no line feed added.
  EXPECT_EQ("", createFileDirectives("\xEF\xBB\xBF", "d"));
}

TEST(directiveCheck, namesTheLineThatTheReaderRefuses) {
  scratchDirectory dir;
  struct refusalCase {
    const char* label;
    std::string text;
    std::string message;
  };
  const refusalCase cases[] = {
      {"unknown keyword", "bogus value\n",
       "file, line 1: Unrecognized directive 'bogus'"},
      {"blank and comment lines count", "vmparam -Xmx1g\n\n# note\nVmparam x\n",
       "file, line 4: Unrecognized directive 'Vmparam'"},
      {"CR LF ends one line", "vmparam a\r\nvmparam b\r\nx\r\n",
       "file, line 3: Unrecognized directive 'x'"},
      {"CR alone ends a line", "vmparam a\rx\r",
       "file, line 2: Unrecognized directive 'x'"},
      {"tab does not separate the keyword", "vmparam\t-Xmx1g",
       "file, line 1: Unrecognized directive 'vmparam\\x09-Xmx1g'"},
      {"include resolves against the output's directory",
       "include extra.config\n",
       "file, line 1: Unable to open '" + dir / "extra.config" + "'"},
  };
  for (const refusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh check is made for each case, so no launch state carries over from an earlier case.
    directiveCheck check(dir / "app");
    EXPECT_EQ(c.message, thrownMessage([&] { check.check(c.text, "file"); }));
  }
}

TEST(directiveCheck, reportsTheMainClassOfEveryCheckedText) {
  scratchDirectory dir;
  writeFile(dir / "extra.config", "mainclass from.Include\n");
  directiveCheck check(dir / "app");
  EXPECT_EQ("", check.mainClass());
  check.check("vmparam -Xmx1g\nmainclass first.Main\n", "command line");
  // The reader reports the main class with slashes in place of dots.
  EXPECT_EQ("first/Main", check.mainClass());
  check.check("include extra.config\n", "file");
  // A later check's main class replaces the earlier one; here it is set through an include that
  // resolves against the directory of dir / "app".
  EXPECT_EQ("from/Include", check.mainClass());
}

// Checking "exportenv" asks for a dump without writing one: packing leaves
// no copy of the packer's environment behind.
TEST(directiveCheck, exportenvWritesNoDump) {
  scratchDirectory dir;
  // A dump of this process's environment would hold the marker; dumps that
  // tests running beside this one write would not.
  std::string marker = dir / "marker";
  setenv("PACKER_TEST_MARKER", marker.c_str(), 1);
  directiveCheck check(dir / "app");
  check.check("exportenv\n", "file");
  EXPECT_EQ(std::vector<std::string>{}, dumpsWith(marker));
  // EXPECT_EQ does not stop the test on failure, so the variable is unset even when the
  // expectation fails.
  unsetenv("PACKER_TEST_MARKER");
}

}  // namespace
