/*
 * Tests configFile against an idleVm launch description: how lines are split and trimmed, what
 * each directive adds, how relative paths resolve against the source's canonical directory, how
 * include and includedir nest, and the limits and refusals. Those refusals cover self-inclusion,
 * too deep nesting, too many sources and files other users could write. Helpers render the
 * description as compact text, with the scratch directory written "$D". Cases that must not see
 * earlier effects use a fresh idleVm. The fixture's vm keeps everything parsed into it within one
 * test. The last fixture checks that the environment dump is written only when a launch asks for
 * it, not while parsing.
 */
#include "config/configFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "config/environmentDump.h"
#include "launch/idleVm.h"
#include "launch/launchContext.h"
#include "tests/support/testSupport.h"
#include "util/strings.h"

using namespace std::string_literals;

namespace {

// Compares entries without regard to order, since the order of a directory listing is not
// asserted; tests pair it with a size check because duplicates would collapse.
std::set<std::string> entrySet(const stringArray& list) {
  std::vector<std::string> all = contents(list);
  return std::set<std::string>(all.begin(), all.end());
}

// Renders a list as "[a, b]"; a list holding one empty string renders as "[]".
std::string listText(const stringArray& list) {
  std::string text = "[";
  for (int i = 0; i < list.size(); i++) {
    if (i > 0) text += ", ";
    text += list[i];
  }
  return text + "]";
}

// Everything the launch description holds that differs from a fresh one,
// with `directory` written as "$D" so that expectations stay readable.
std::string describe(const javaVm& vm, const std::string& directory) {
  // Only fields that differ from a fresh description are shown: null strings, empty lists and zero
  // codes are left out, so "restartcode abc" (zero) shows nothing.
  std::string text;
  auto add = [&](const std::string& field) {
    if (!text.empty()) text += " ";
    text += field;
  };
  if (vm.getJavaProgram()) add("java=" + std::string(vm.getJavaProgram()));
  if (vm.getMainClass()) add("main=" + std::string(vm.getMainClass()));
  if (vm.getClassPath().size()) add("cp=" + listText(vm.getClassPath()));
  if (vm.getBootPath().size()) add("boot=" + listText(vm.getBootPath()));
  if (vm.getSkipPath().size()) add("skip=" + listText(vm.getSkipPath()));
  if (vm.getVmOptions().size()) add("opt=" + listText(vm.getVmOptions()));
  if (vm.getParamList().size()) add("param=" + listText(vm.getParamList()));
  if (vm.getRestartCode())
    add("restart=" + std::to_string(vm.getRestartCode()));
  if (vm.getSocketPort()) add("socket=" + std::to_string(vm.getSocketPort()));
  // The search resumes two bytes after each hit because "$D" is two bytes long, so the replacement
  // is never rescanned. With directory "/s/x", "cp=[/s/x/lib/a.jar]" becomes "cp=[$D/lib/a.jar]".
  for (size_t at = text.find(directory); at != std::string::npos;
       at = text.find(directory, at + 2))
    text.replace(at, directory.size(), "$D");
  return text;
}

// An owned, writable copy of `text`, NUL bytes inside it included.
char* ownedText(const std::string& text) {
  // memcpy rather than a string copy, so NUL bytes inside the text reach the parser; the cases
  // that end at a NUL rely on it.
  char* buffer = new char[text.size() + 1];
  memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  return buffer;
}

void parseFile(javaVm* vm, const std::string& path) {
  // configFile takes over the copied name; parse then runs the whole file, includes and all.
  configFile config(createStringCopy(path.c_str()), vm);
  config.parse();
}

void parseText(javaVm* vm, const std::string& name, const std::string& text) {
  // Handed-in text: the name counts only for its directory and for messages, like the executable's
  // path does for the archive comment.
  configFile config(createStringCopy(name.c_str()), vm, ownedText(text));
  config.parse();
}

class configReader : public ::testing::Test {
 protected:
  scratchDirectory scratch;
  idleVm vm;
  std::string dir() const { return scratch.path(); }
  // Rendered against the scratch directory, so expectations can write "$D".
  std::string state() const { return describe(vm, dir()); }
  void mkdir(const std::string& name) {
    ASSERT_EQ(0, ::mkdir((scratch / name).c_str(), 0755)) << name;
  }
  void symlink(const std::string& target, const std::string& name) {
    ASSERT_EQ(0, ::symlink(target.c_str(), (scratch / name).c_str())) << name;
  }
};

// Any run of CR and LF bytes separates lines, blanks at both ends of a line are trimmed, and
// blanks inside the argument are kept.
TEST_F(configReader, splitsLinesOnAnyRunOfBreaksAndTrimsBlanks) {
  struct testCase {
    std::string text;
    std::string expected;
  };
  // A "#" comments out a line only at its start; after a keyword it is part of the argument. The
  // text ends at its first NUL byte, so nothing after one is read.
  const testCase cases[] = {
      {"", ""},
      {"\n\r\n\r", ""},
      {"vmparam -Xa", "opt=[-Xa]"},
      {"vmparam -Xa\nvmparam -Xb\n", "opt=[-Xa, -Xb]"},
      {"vmparam -Xa\rvmparam -Xb\r", "opt=[-Xa, -Xb]"},
      {"vmparam -Xa\r\nvmparam -Xb\r\n", "opt=[-Xa, -Xb]"},
      {"\r\n\n\rvmparam -Xa\n\n\r\r\n\r\nvmparam -Xb", "opt=[-Xa, -Xb]"},
      {" \t vmparam -Xa \t \n \t \n\nmainclass a.B", "main=a/B opt=[-Xa]"},
      {"# vmparam -Xhidden\n  \t# indented\nvmparam -Xa\n#", "opt=[-Xa]"},
      {"vmparam -Xa # note", "opt=[-Xa # note]"},
      {"vmparam \t  -Da=b \t c  ", "opt=[-Da=b \t c]"},
      // One empty option: an empty list is not shown at all.
      {"vmparam   \n", "opt=[]"},
      {"vmparam -Xa\n\0vmparam -Xb\n"s, "opt=[-Xa]"},
      {"vmparam -Xa\0bc\nvmparam -Xb"s, "opt=[-Xa]"},
      {"\0vmparam -Xa"s, ""},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    idleVm fresh;
    // The main class shows with slashes: "mainclass a.B" appears as main=a/B.
    parseText(&fresh, scratch / "app", c.text);
    EXPECT_EQ(c.expected, describe(fresh, dir()));
  }
}

// The keyword ends at the first space only. Each byte a terminal would not show as itself appears
// as an uppercase \xNN escape, and a typed backslash is doubled.
TEST_F(configReader, refusesUnknownKeywordsNamingThem) {
  struct testCase {
    std::string line;
    std::string keyword;
  };
  const testCase cases[] = {
      // Only a space separates the keyword: the tab stays in it, shown
      // escaped like every byte that a terminal would not show as itself.
      {"vmparam\t-Xa", "vmparam\\x09-Xa"},
      {"Include other.config", "Include"},
      {"VMPARAM -Xa", "VMPARAM"},
      {"vmParam", "vmParam"},
      {"bogus words follow", "bogus"},
      {"vmparam: -Xa", "vmparam:"},
      {"\x01\x1b\x7f\xfe\xff\x80garbage x",
       "\\x01\\x1B\\x7F\\xFE\\xFF\\x80garbage"},
      // A zero-width space pasted before the keyword.
      {"\xe2\x80\x8bmainclass a.B", "\\xE2\\x80\\x8Bmainclass"},
      // A typed backslash is doubled, so that it cannot pass for an escape.
      {"main\\x41 a.B", "main\\\\x41"},
      // A byte-order mark counts only at the very start of a source.
      {"# first line\n\xef\xbb\xbfvmparam -Xb", "\\xEF\\xBB\\xBFvmparam"},
      {"\xef\xbb\xbf\xef\xbb\xbfvmparam -Xa", "\\xEF\\xBB\\xBFvmparam"},
      {"\xef\xbbvmparam -Xa", "\\xEF\\xBBvmparam"},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    idleVm fresh;
    EXPECT_EQ("Unrecognized directive '" + c.keyword + "'", thrownMessage([&] {
                parseText(&fresh, scratch / "app", c.line);
              }));
    // A refused keyword leaves the description untouched.
    EXPECT_EQ("", describe(fresh, dir()));
  }
}

// A byte-order mark is skipped at the start of each source, handed-in or read from a file,
// included files as well.
TEST_F(configReader, skipsAByteOrderMarkAtTheStartOfEachSource) {
  const std::string bom = "\xef\xbb\xbf";
  // Handed-in text, as the archive comment is.
  parseText(&vm, scratch / "app", bom + "vmparam -Xa\n");
  EXPECT_EQ("opt=[-Xa]", state());
  // A file and the file that it includes, each saved with a mark.
  writeFile(scratch / "other.config", bom + "vmparam -Xc\r\n");
  writeFile(scratch / "app.config",
            bom +
                "\r\n# saved by an editor\r\nvmparam -Xb\r\n"
                "include other.config\r\nmainclass a.B");
  parseFile(&vm, scratch / "app.config");
  // The fixture's vm still holds -Xa from the handed-in text, so the file's options follow it.
  EXPECT_EQ("main=a/B opt=[-Xa, -Xb, -Xc]", state());
  // A source that is nothing but the mark is empty.
  idleVm fresh;
  parseText(&fresh, scratch / "app", bom);
  EXPECT_EQ("", describe(fresh, dir()));
}

// Directives before a failure stay applied and none after it run.
TEST_F(configReader, stopsAtTheFirstFailureKeepingEarlierDirectives) {
  EXPECT_EQ("Unrecognized directive 'bogus'", thrownMessage([&] {
              parseText(&vm, scratch / "app",
                        "vmparam -Xa\nbogus\nvmparam -Xb\n");
            }));
  EXPECT_EQ("opt=[-Xa]", state());
}

TEST_F(configReader, reportsAVeryLongKeywordWithoutOverflow) {
  // 9000 bytes, beginning with 'x' and ending with 'z', so a message cut short at either end would
  // fail the find below.
  std::string keyword(9000, 'k');
  keyword[0] = 'x';
  keyword[8999] = 'z';
  std::string message = thrownMessage(
      [&] { parseText(&vm, scratch / "app", keyword + " argument\n"); });
  // rfind at 0 tests that the message begins with this prefix.
  EXPECT_EQ(0u, message.rfind("Unrecognized directive '", 0)) << message;
  EXPECT_NE(std::string::npos, message.find(keyword));
}

// A relative path resolves against the source's canonical directory with "." and ".." folded, and
// an empty argument gives the directory itself. An absolute path is kept exactly as written, and a
// missing file is still added. Numbers go through atoi: "+12x" gives 12, "abc" gives 0. socket
// puts its whole raw argument in the property.
TEST_F(configReader, carriesOutEachDirective) {
  struct testCase {
    std::string text;
    std::string expected;
  };
  const testCase cases[] = {
      {"addpath lib/a.jar", "cp=[$D/lib/a.jar]"},
      {"addpath", "cp=[$D]"},
      {"addpath \t lib", "cp=[$D/lib]"},
      {"addpath lib/../x", "cp=[$D/x]"},
      {"addpath ./a/./b/", "cp=[$D/a/b]"},
      {"addpath ../" + dir().substr(dir().rfind('/') + 1) + "/up.jar",
       "cp=[$D/up.jar]"},
      {"addpath /opt/./a/../b", "cp=[/opt/./a/../b]"},
      {"addpath missing/nothing.jar", "cp=[$D/missing/nothing.jar]"},
      {"addbootpath boot/b.jar", "boot=[$D/boot/b.jar]"},
      {"addbootpath /abs//b.jar", "boot=[/abs//b.jar]"},
      {"addskippath s.jar", "skip=[$D/s.jar]"},
      {"vmparam -Xmx1g", "opt=[-Xmx1g]"},
      {"vmparam -Dpath=rel/x", "opt=[-Dpath=rel/x]"},
      {"mainclass com.x.Main", "main=com/x/Main"},
      {"mainclass a\nmainclass b.C", "main=b/C"},
      {"javapath bin/java", "java=$D/bin/java"},
      {"javapath /usr/bin/../bin/java", "java=/usr/bin/../bin/java"},
      {"addparam a b  c", "param=[a b  c]"},
      {"addparam x\nclearparams and ignored words\naddparam y", "param=[y]"},
      {"restartcode 3", "restart=3"},
      {"restartcode -7", "restart=-7"},
      {"restartcode +12x", "restart=12"},
      {"restartcode 42 7", "restart=42"},
      {"restartcode 5\nrestartcode abc", ""},
      {"restartcode 5\nrestartcode", ""},
      {"socket 5000", "opt=[-Dtavimor.socket=5000] socket=5000"},
      {"socket 70x", "opt=[-Dtavimor.socket=70x] socket=70"},
      {"socket \t 8080  later words",
       "opt=[-Dtavimor.socket=8080  later words] "
       "socket=8080"},
      {"socket -1", "opt=[-Dtavimor.socket=-1] socket=-1"},
      {"socket 5\nsocket port",
       "opt=[-Dtavimor.socket=5, -Dtavimor.socket=port]"},
  };
  writeFile(scratch / "app", "image");
  for (const testCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    idleVm fresh;
    // The same file is rewritten for every case; each case parses into its own fresh description.
    writeFile(scratch / "app.config", c.text);
    parseFile(&fresh, scratch / "app.config");
    EXPECT_EQ(c.expected, describe(fresh, dir()));
  }
}

// atoi of the empty argument is 0, which replaces the port 9 set beforehand; the property is still
// added, with an empty value.
TEST_F(configReader, socketWithoutArgumentAddsAnEmptyProperty) {
  idleVm fresh;
  fresh.setSocketPort(9);
  parseText(&fresh, scratch / "app", "socket");
  EXPECT_EQ(0, fresh.getSocketPort());
  EXPECT_EQ(contents(fresh.getVmOptions()),
            std::vector<std::string>{"-Dtavimor.socket="});
}

// clearparams also drops parameters added before the configuration was read.
TEST_F(configReader, clearparamsAlsoRemovesCommandLineParameters) {
  vm.addParam(createStringCopy("from-command-line"));
  parseText(&vm, scratch / "app", "addparam a\nclearparams\naddparam b");
  EXPECT_EQ("param=[b]", state());
}

// Only names ending in lowercase ".jar" with something before the dot count: B.JAR, xjar, jar and
// a.jar.txt are left out.
TEST_F(configReader, addjarsTakesOnlyJarEntries) {
  mkdir("lib");
  for (const char* name :
       {"a.jar", "c.jar", "B.JAR", "a.jar.txt", "xjar", "jar", "notes.txt"})
    writeFile(scratch / "lib/" + name, "");
  std::set<std::string> expected = {dir() + "/lib/a.jar", dir() + "/lib/c.jar"};

  idleVm classPath;
  parseText(&classPath, scratch / "app", "addjars lib");
  EXPECT_EQ(expected, entrySet(classPath.getClassPath()));
  EXPECT_EQ(2, classPath.getClassPath().size());
  EXPECT_EQ(0, classPath.getBootPath().size());

  idleVm bootPath;
  // An absolute argument is used as it stands, and addbootjars fills only the boot path.
  parseText(&bootPath, scratch / "app", "addbootjars " + dir() + "/lib");
  EXPECT_EQ(expected, entrySet(bootPath.getBootPath()));
  EXPECT_EQ(2, bootPath.getBootPath().size());
  EXPECT_EQ(0, bootPath.getClassPath().size());
}

// A missing directory, or a plain file named as one, is passed over silently, and the lines after
// it still run.
TEST_F(configReader, directoryDirectivesIgnoreMissingDirectories) {
  writeFile(scratch / "plain", "");
  parseText(&vm, scratch / "app",
            "addjars nowhere\naddbootjars /nonexistent/dir\n"
            "includedir absent.d\nincludedir plain\nvmparam -Xafter");
  EXPECT_EQ("opt=[-Xafter]", state());
}

// Three spellings of one file: through a linked directory, through a linked file, and with "." and
// "..". The name stays as given, while the directory is the resolved one.
TEST_F(configReader, resolvesAgainstTheCanonicalDirectoryOfTheSource) {
  mkdir("real");
  mkdir("real/conf");
  writeFile(scratch / "real/conf/app.config", "addpath lib/x.jar\n");
  symlink("real/conf", "linkdir");
  symlink("real/conf/app.config", "linked.config");

  for (const std::string& name :
       {scratch / "linkdir/app.config", scratch / "linked.config",
        scratch / "real/./conf/../conf/app.config"}) {
    SCOPED_TRACE(name);
    idleVm fresh;
    configFile config(createStringCopy(name.c_str()), &fresh);
    EXPECT_STREQ(name.c_str(), config.getName());
    EXPECT_EQ(dir() + "/real/conf", config.getDirectory());
    config.parse();
    EXPECT_EQ("cp=[$D/real/conf/lib/x.jar]", describe(fresh, dir()));
  }
}

// Each included file resolves against its own directory, and includes run depth first, so inner
// and deep entries land between first and last.
TEST_F(configReader, includedFileResolvesAgainstItsOwnDirectory) {
  mkdir("sub");
  mkdir("other");
  writeFile(scratch / "main.config",
            "addpath first.jar\ninclude sub/inner.config\naddpath last.jar\n");
  writeFile(scratch / "sub/inner.config",
            "addpath inner.jar\ninclude ../other/deep.config\n"
            "addbootpath inner-boot.jar");
  writeFile(scratch / "other/deep.config", "addpath deep.jar");
  parseFile(&vm, scratch / "main.config");
  EXPECT_EQ(
      "cp=[$D/first.jar, $D/sub/inner.jar, $D/other/deep.jar, $D/last.jar] "
      "boot=[$D/sub/inner-boot.jar]",
      state());
}

// Reading the same file several times, under different spellings, is allowed; only a source that
// includes itself is refused.
TEST_F(configReader, sameFileMayBeIncludedMoreThanOnce) {
  writeFile(scratch / "part.config", "addparam part");
  writeFile(scratch / "main.config",
            "include part.config\ninclude ./part.config\n"
            "include " +
                dir() + "/part.config");
  parseFile(&vm, scratch / "main.config");
  EXPECT_EQ("param=[part, part, part]", state());
}

// The message names the resolved, folded path ("conf/./missing" becomes "conf/missing"), and the
// option read before the include stays applied.
TEST_F(configReader, includeOfAMissingFileNamesTheResolvedPath) {
  mkdir("sub");
  writeFile(scratch / "sub/main.config",
            "vmparam -Xbefore\ninclude ../conf/./missing.config\n"
            "vmparam -Xafter");
  EXPECT_EQ(
      "Unable to open '" + dir() + "/conf/missing.config'",
      thrownMessage([&] { parseFile(&vm, scratch / "sub/main.config"); }));
  EXPECT_EQ("opt=[-Xbefore]", state());
}

TEST_F(configReader, missingTopLevelFileIsReportedByTheConstructor) {
  std::string path = scratch / "absent.config";
  // The top-level file is read in the constructor, so the failure comes before parse is ever
  // called.
  EXPECT_EQ("Unable to open '" + path + "'", thrownMessage([&] {
              configFile config(createStringCopy(path.c_str()), &vm);
            }));
}

// A failure two includes down ends the whole parse: -Xinner stays, -Xlast never runs.
TEST_F(configReader, failureInsideNestedSourcesPropagates) {
  mkdir("conf.d");
  writeFile(scratch / "conf.d/a.config", "include ../inner.config\n");
  writeFile(scratch / "inner.config", "vmparam -Xinner\nnonsense here\n");
  writeFile(scratch / "main.config", "includedir conf.d\nvmparam -Xlast\n");
  EXPECT_EQ("Unrecognized directive 'nonsense'",
            thrownMessage([&] { parseFile(&vm, scratch / "main.config"); }));
  EXPECT_EQ("opt=[-Xinner]", state());
}

// Only visible names ending in ".config" are read, in name order; ".cfg", ".CONFIG" and the bare
// ".config" are not.
TEST_F(configReader, includedirReadsEveryConfigEntryInPlace) {
  mkdir("conf.d");
  writeFile(scratch / "conf.d/b.config", "vmparam b");
  writeFile(scratch / "conf.d/a.config", "vmparam a\naddpath a.jar");
  writeFile(scratch / "conf.d/a.cfg", "vmparam cfg");
  writeFile(scratch / "conf.d/.config", "vmparam dot");
  writeFile(scratch / "conf.d/x.CONFIG", "vmparam upper");
  writeFile(scratch / "main.config",
            "vmparam before\nincludedir conf.d\nvmparam after\n");
  parseFile(&vm, scratch / "main.config");

  // In name order; the hidden ".config" is no entry.
  EXPECT_EQ((std::vector<std::string>{"before", "a", "b", "after"}),
            contents(vm.getVmOptions()));
  // Relative paths in an entry resolve against the entry's directory.
  EXPECT_EQ(contents(vm.getClassPath()),
            std::vector<std::string>{dir() + "/conf.d/a.jar"});
}

// "link" is a symbolic link to "." in each scratch directory, so link/a.config is a.config. The
// message names the spelling by which the repeat was reached, and `applied` lists what ran before
// the refusal.
TEST_F(configReader, refusesSourcesThatIncludeThemselves) {
  struct testCase {
    std::string description;
    std::vector<std::pair<std::string, std::string>> files;
    std::string top;
    std::string repeated;
    std::vector<std::string> applied;  // the options added before the refusal
  };
  const testCase cases[] = {
      {"self",
       {{"a.config", "vmparam a\ninclude a.config"}},
       "a.config",
       "a.config",
       {"a"}},
      {"through another",
       {{"a.config", "vmparam a\ninclude sub/b.config"},
        {"sub/b.config", "vmparam b\ninclude ../a.config"}},
       "a.config",
       "a.config",
       {"a", "b"}},
      // Another spelling of the same file is still the same file.
      {"through a link",
       {{"a.config", "vmparam a\ninclude link/a.config"}},
       "a.config",
       "link/a.config",
       {"a"}},
      {"includedir of its own directory",
       {{"sub/x.config", "vmparam x\nincludedir ."}},
       "sub/x.config",
       "sub/x.config",
       {"x"}},
      {"includedir reaching back up",
       {{"a.config", "vmparam a\nincludedir sub"},
        {"sub/y.config", "vmparam y\ninclude ../a.config"}},
       "a.config",
       "a.config",
       {"a", "y"}},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.description);
    scratchDirectory local;
    ASSERT_EQ(0, ::mkdir((local / "sub").c_str(), 0755));
    ASSERT_EQ(0, ::symlink(".", (local / "link").c_str()));
    for (const auto& file : c.files) writeFile(local / file.first, file.second);
    idleVm fresh;
    EXPECT_EQ("Configuration '" + (local / c.repeated) + "' includes itself.",
              thrownMessage([&] { parseFile(&fresh, local / c.top); }));
    EXPECT_EQ(c.applied, contents(fresh.getVmOptions()));

    // The refusal leaves nothing behind: once the cycle is gone the same
    // files parse.
    for (const auto& file : c.files)
      writeFile(local / file.first, "vmparam fixed");
    idleVm again;
    parseFile(&again, local / c.top);
    EXPECT_EQ(contents(again.getVmOptions()),
              std::vector<std::string>{"fixed"});
  }
}

// A configuration decides which program runs, so one that anybody but the
// user (and root) could have written is refused, naming the file and the
// way out: a file or directory of another user, one that others may write,
// a symbolic link of another user. What comes before it stays applied.
TEST_F(configReader, refusesSourcesThatOthersCouldHaveWritten) {
  // Cases that change owners need chown, so they run only as root and are skipped otherwise.
  const bool root = geteuid() == 0;
  struct testCase {
    const char* description;
    std::function<void(const scratchDirectory&)> plant;
    std::string top;      // the source parsed first
    std::string refused;  // the path the message names
    std::string reason;   // after "it "
    bool directory;
    bool needsRoot;
  };
  const std::string writable = "is writable by other users";
  const testCase cases[] = {
      {"a file that all may write",
       [](const scratchDirectory& d) { chmod((d / "a.config").c_str(), 0666); },
       "a.config", "a.config", writable, false, false},
      {"a file of another user",
       [](const scratchDirectory& d) {
         ASSERT_EQ(0, chown((d / "a.config").c_str(), 4242, 4242));
       },
       "a.config", "a.config", "belongs to user 4242", false, true},
      {"a file its group may write, a group of other users",
       [](const scratchDirectory& d) {
         ASSERT_EQ(0, chown((d / "a.config").c_str(), 0, 65534));
         chmod((d / "a.config").c_str(), 0664);
       },
       "a.config", "a.config",
       "is writable by its group 65534, which holds other users", false, true},
      {"an included file that all may write",
       [](const scratchDirectory& d) {
         // Only the write bit for other users is set, and that alone is enough to refuse the file.
         chmod((d / "sub/b.config").c_str(), 0646);
       },
       "a.config", "sub/b.config", writable, false, false},
      {"a link to a file that all may write",
       [](const scratchDirectory& d) {
         chmod((d / "sub/b.config").c_str(), 0666);
       },
       "link.config", "link.config", writable, false, false},
      {"a link of another user",
       [](const scratchDirectory& d) {
         ASSERT_EQ(0, lchown((d / "link.config").c_str(), 4242, 4242));
       },
       "link.config", "link.config", "is a symbolic link of user 4242", false,
       true},
      {"an includedir directory that all may write",
       [](const scratchDirectory& d) { chmod((d / "conf.d").c_str(), 01777); },
       "dir.config", "conf.d", writable, true, false},
      {"an includedir directory of another user",
       [](const scratchDirectory& d) {
         ASSERT_EQ(0, chown((d / "conf.d").c_str(), 4242, 4242));
       },
       "dir.config", "conf.d", "belongs to user 4242", true, true},
      {"an includedir entry of another user",
       [](const scratchDirectory& d) {
         ASSERT_EQ(0, chown((d / "conf.d/x.config").c_str(), 4242, 4242));
       },
       "dir.config", "conf.d/x.config", "belongs to user 4242", false, true},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.description);
    if (c.needsRoot && !root) continue;
    scratchDirectory local;
    ASSERT_EQ(0, ::mkdir((local / "sub").c_str(), 0755));
    ASSERT_EQ(0, ::mkdir((local / "conf.d").c_str(), 0755));
    writeFile(local / "a.config", "vmparam a\ninclude sub/b.config\n");
    writeFile(local / "sub/b.config", "vmparam b\n");
    writeFile(local / "dir.config", "vmparam dir\nincludedir conf.d\n");
    writeFile(local / "conf.d/x.config", "vmparam x\n");
    ASSERT_EQ(0, ::symlink("sub/b.config", (local / "link.config").c_str()));
    c.plant(local);
    std::string refused = local / c.refused;
    // Write-permission refusals end with a chmod hint for that path; ownership refusals end with
    // the rule that only the user's own or root's configurations are read.
    std::string expected =
        std::string("Refusing to read the configuration ") +
        (c.directory ? "directory " : "") + "'" + refused + "': it " +
        c.reason + ". " +
        (c.reason.find("writable") != std::string::npos
             ? "If it is yours, run: chmod go-w '" + refused + "'"
             : "Only configurations of your own or of root are read.");
    idleVm fresh;
    EXPECT_EQ(expected,
              thrownMessage([&] { parseFile(&fresh, local / c.top); }));
    std::vector<std::string> applied = contents(fresh.getVmOptions());
    // When the first source is the refused one (the link cases refuse link.config itself) nothing
    // applies; otherwise the first source's own option, added before its include, stays.
    EXPECT_EQ(c.top == "link.config" || c.refused == c.top
                  ? std::vector<std::string>{}
                  : std::vector<std::string>{c.top == "a.config" ? "a" : "dir"},
              applied);
  }
}

// What the user alone can write is read: the user's own files and root's,
// also a file in a directory that everybody may write to when it is
// sticky (as /tmp is), where nobody else can replace it. Such a directory
// itself is no "includedir": anybody could add a file to it.
TEST_F(configReader, readsWhatOnlyTheUserAndRootCanWrite) {
  // A file of the user's own inside a sticky, world-writable directory is read, but includedir of
  // that same directory is refused, since anybody could add a file to it.
  const std::string path = scratch / "a.config";
  mkdir("shared");
  chmod((scratch / "shared").c_str(), 01777);
  writeFile(scratch / "shared/b.config", "vmparam b\n", 0644);
  writeFile(path, "vmparam a\ninclude shared/b.config\n", 0600);
  parseFile(&vm, path);
  EXPECT_EQ("opt=[a, b]", state());

  writeFile(path, "includedir shared\n", 0600);
  EXPECT_NE(std::string::npos, thrownMessage([&] { parseFile(&vm, path); })
                                   .find("directory '" + (scratch / "shared") +
                                         "': it is writable by other users."));
}

// Every source is read through one descriptor, and only regular files
// are: a FIFO, a directory or a device is refused without waiting for a
// writer.
TEST_F(configReader, readsOnlyRegularFiles) {
  // Opening a FIFO for reading would block until a writer came, so this test would hang if the
  // FIFO were not refused.
  ASSERT_EQ(0, mkfifo((scratch / "fifo.config").c_str(), 0600));
  mkdir("directory.config");
  for (const std::string& path :
       {scratch / "fifo.config", scratch / "directory.config",
        std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ("Unable to open '" + path + "'",
              thrownMessage([&] { parseFile(&vm, path); }));
  }
}

// Nesting is bounded: a chain of includes deeper than the limit, and
// sources read more often than the limit allows (files that include the
// next one twice grow exponentially), end with a message naming the source
// that went over; up to the limits, everything is read.
TEST_F(configReader, boundsIncludeNestingAndTheSourcesRead) {
  // With a limit of 16, chain(17) makes c0 to c16; c16 is 16 levels below c0 and is read.
  // chain(18) adds c17, one level too deep, and the message names it.
  const int depth = configFile::kMaxNesting;
  auto chain = [&](int length) {
    for (int i = 0; i < length; i++)
      writeFile(scratch / ("c" + std::to_string(i) + ".config"),
                "vmparam " + std::to_string(i) + "\n" +
                    (i + 1 < length
                         ? "include c" + std::to_string(i + 1) + ".config\n"
                         : ""));
  };
  chain(depth + 1);
  idleVm deepest;
  parseFile(&deepest, scratch / "c0.config");
  EXPECT_EQ((size_t)depth + 1, contents(deepest.getVmOptions()).size());

  chain(depth + 2);
  idleVm tooDeep;
  EXPECT_EQ("Configuration '" + (scratch / "c17.config") +
                "' is nested too deeply: include and includedir go at most "
                "16 levels deep.",
            thrownMessage([&] { parseFile(&tooDeep, scratch / "c0.config"); }));

  // The top file plus 999 includes make 1000 sources, which is allowed; one include more makes
  // part.config the 1001st and ends the parse.
  const int most = configFile::kMaxSources;
  writeFile(scratch / "part.config", "addparam p\n");
  std::string includes;
  for (int i = 0; i < most - 1; i++) includes += "include part.config\n";
  writeFile(scratch / "many.config", includes);
  idleVm many;
  parseFile(&many, scratch / "many.config");
  EXPECT_EQ(most - 1, many.getParamList().size());

  writeFile(scratch / "many.config", includes + "include part.config\n");
  idleVm tooMany;
  EXPECT_EQ(
      "Configuration '" + (scratch / "part.config") +
          "' is one source too many: a launch reads at most 1000 (do "
          "include and includedir repeat sources?).",
      thrownMessage([&] { parseFile(&tooMany, scratch / "many.config"); }));

  // Twelve files that each include the next one twice: stopped at the
  // limit instead of reading 4,095 sources (twenty would be a million).
  for (int i = 0; i < 12; i++) {
    std::string next = "d" + std::to_string(i + 1) + ".config";
    writeFile(scratch / ("d" + std::to_string(i) + ".config"),
              i + 1 < 12 ? "include " + next + "\ninclude " + next + "\n"
                         : "addparam leaf\n");
  }
  idleVm doubling;
  EXPECT_NE(std::string::npos, thrownMessage([&] {
                                 parseFile(&doubling, scratch / "d0.config");
                               }).find("' is one source too many"));

  // The count starts again with the next first source.
  idleVm again;
  // The source count and nesting start again with each first source: c1 to c17 is 17 files, 16
  // levels deep, so all 17 options are read.
  parseFile(&again, scratch / "c1.config");
  EXPECT_EQ((size_t)depth + 1, contents(again.getVmOptions()).size());
}

// Handed-in text resolves against the executable's canonical directory, so the link in "elsewhere"
// still resolves into bin.
TEST_F(configReader, handedInTextResolvesAgainstTheExecutablesDirectory) {
  mkdir("bin");
  mkdir("elsewhere");
  writeFile(scratch / "bin/app", "image");
  symlink("../bin/app", "elsewhere/app-link");
  for (const std::string& name :
       {scratch / "bin/app", scratch / "elsewhere/app-link"}) {
    SCOPED_TRACE(name);
    idleVm fresh;
    configFile config(createStringCopy(name.c_str()), &fresh,
                      ownedText("addpath lib/x.jar\nmainclass m.Main\n"));
    EXPECT_STREQ(name.c_str(), config.getName());
    EXPECT_EQ(dir() + "/bin", config.getDirectory());
    config.parse();
    EXPECT_EQ("main=m/Main cp=[$D/bin/lib/x.jar]", describe(fresh, dir()));
  }
}

// The value goes into the option unescaped, backslash and newline included. An unset variable and
// an empty argument add nothing, while a variable set to "" gives an option ending in "=".
TEST_F(configReader, copyenvPassesTheValueUnescaped) {
  savedEnvironment restore;
  setenv("CFGTEST_SET", "/home/ann=x\\y\nz", 1);
  setenv("CFGTEST_EMPTY", "", 1);
  unsetenv("CFGTEST_UNSET");
  parseText(&vm, scratch / "app",
            "copyenv CFGTEST_SET\ncopyenv CFGTEST_UNSET\ncopyenv\n"
            "copyenv CFGTEST_EMPTY\n");
  EXPECT_EQ(contents(vm.getVmOptions()),
            (std::vector<std::string>{
                "-Dtavimor.copyenv.CFGTEST_SET=/home/ann=x\\y\nz",
                "-Dtavimor.copyenv.CFGTEST_EMPTY="}));
}

// Parsing only requests the dump; writeEnvironmentDump writes it later, as a launch does once Java
// is sure to start.
class exportedEnvironment : public configReader {
 protected:
  // Parses `text` with exactly the variables `variables` (name, value) set,
  // then writes the dump as a launch does once Java is sure to start, and
  // returns the dump files that the options name, checking that parsing
  // alone wrote none and that each is registered with the launch.
  std::vector<std::string> exportWith(
      const std::vector<std::pair<std::string, std::string>>& variables,
      const std::string& text) {
    {
      savedEnvironment restore;
      clearenv();
      for (const auto& variable : variables)
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
      // A dump of this environment would hold the marker; dumps that tests
      // running beside this one write would not.
      std::string marker = scratch / "marker";
      setenv("CFGTEST_MARKER", marker.c_str(), 1);
      try {
        parseText(&vm, scratch / "app", text);
        EXPECT_EQ(std::vector<std::string>{}, dumpsWith(marker));
        // Removed before the real dump, so the marker is not among the recorded variables.
        unsetenv("CFGTEST_MARKER");
        writeEnvironmentDump(vm, launch);
      } catch (char* message) {
        ADD_FAILURE() << message;
        delete[] message;
      }
    }
    std::vector<std::string> dumps;
    const std::string option = "-Dtavimor.exportenv=";
    for (const std::string& entry : contents(vm.getVmOptions()))
      if (entry.rfind(option, 0) == 0)
        dumps.push_back(entry.substr(option.size()));
    // Every dump named by an option must be registered with the launch, which deletes it when the
    // test ends.
    EXPECT_EQ(dumps, contents(launch.getTempFiles()));
    return dumps;
  }
  // The argument array is terminated by a null pointer.
  char* noArguments[1] = {nullptr};
  // Deletes the dumps when the test ends.
  launchContext launch{"/nonexistent/app", 0, noArguments};
};

TEST_F(exportedEnvironment, writesEscapedRecordsInEnvironmentOrder) {
  std::vector<std::string> dumps =
      exportWith({{"A", "1"}, {"B", "x\\y"}}, "exportenv");
  ASSERT_EQ(1u, dumps.size());
  // One "name=value" line per variable, in environment order, with each backslash doubled.
  EXPECT_EQ("A=1\nB=x\\\\y\n", readFile(dumps[0]));
  const std::string prefix = "/tmp/tavimor-envdump-";
  EXPECT_EQ(0u, dumps[0].rfind(prefix, 0)) << dumps[0];
  // The dump's name is the fixed prefix plus six more characters.
  EXPECT_EQ(prefix.size() + 6, dumps[0].size()) << dumps[0];
}

TEST_F(exportedEnvironment, escapesControlAndHighBytes) {
  std::vector<std::string> dumps =
      exportWith({{"N\xe9", "a=b"},
                  {"C", "l1\nl2\t\x01\x1f\x7f\x80\xe9\xff~ \\"},
                  {"E", ""}},
                 "exportenv");
  ASSERT_EQ(1u, dumps.size());
  EXPECT_EQ(
      "N\\u00e9=a=b\n"
      "C=l1\\u000al2\\u0009\\u0001\\u001f\x7f\\u0080\\u00e9\\u00ff~ \\\\\n"
      "E=\n",
      readFile(dumps[0]));
}

TEST_F(exportedEnvironment, emptyEnvironmentGivesAnEmptyFile) {
  std::vector<std::string> dumps = exportWith({}, "exportenv");
  ASSERT_EQ(1u, dumps.size());
  // The dump exists even when there is nothing in it.
  EXPECT_TRUE(fileExists(dumps[0]));
  EXPECT_EQ("", readFile(dumps[0]));
}

// Java reads one value per property, so repeated directives give one dump,
// its option standing where the first directive stood.
TEST_F(exportedEnvironment, oneDumpWhereTheFirstDirectiveStood) {
  // Repeated exportenv lines give a single dump option, at the place of the first one.
  std::vector<std::string> dumps = exportWith(
      {{"ONLY", "v"}},
      "vmparam -Xfirst\nexportenv\nvmparam -Xmiddle\nexportenv with ignored "
      "words\nvmparam -Xlast");
  ASSERT_EQ(1u, dumps.size());
  EXPECT_EQ("ONLY=v\n", readFile(dumps[0]));
  EXPECT_EQ(
      contents(vm.getVmOptions()),
      (std::vector<std::string>{"-Xfirst", "-Dtavimor.exportenv=" + dumps[0],
                                "-Xmiddle", "-Xlast"}));
}

TEST_F(exportedEnvironment, noDumpWithoutTheDirective) {
  // Without the directive no dump is written and no option is added.
  EXPECT_TRUE(exportWith({{"ONLY", "v"}}, "vmparam -Xa").empty());
}

}  // namespace
