/*
 * Tests the launch description through idleVm, a concrete javaVm: its starting state, the main
 * class converted in place, the class, boot and skip path rules with case-insensitive matching,
 * createPath, the move of "-J-" parameters to VM options around the command line's "--", the
 * restart rule and the copies getParams returns. The path rules are also checked against a
 * plain-scan model, over fixed sequences and a long pseudo-random mix, so that the indexed lists
 * must match the model step for step.
 */
#include "launch/javaVm.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <string>
#include <vector>

#include "launch/idleVm.h"
#include "tests/support/testSupport.h"
#include "util/strings.h"

namespace {

typedef std::vector<std::string> strings;

// Every operation takes ownership of the string it is handed, so each call gets a fresh heap copy;
// a literal would be freed by the description.
char* copy(const std::string& s) { return createStringCopy(s.c_str()); }

// createPath returns a new string; ownedString frees it, and the std::string copy lets EXPECT_EQ
// compare by content.
std::string joined(const javaVm& vm, const stringArray& list) {
  ownedString path(vm.createPath(&list));
  return path.get();
}

}  // namespace

// Both codes start at 0, and an exit code of 0 never restarts, so shouldRestart is false here.
TEST(javaVm, startsEmpty) {
  idleVm vm;
  EXPECT_EQ(0, vm.getExitCode());
  EXPECT_EQ(0, vm.getRestartCode());
  EXPECT_FALSE(vm.shouldRestart());
  EXPECT_EQ(nullptr, vm.getJavaProgram());
  EXPECT_EQ(nullptr, vm.getMainClass());
  for (const stringArray* list :
       {&vm.getClassPath(), &vm.getBootPath(), &vm.getSkipPath(),
        &vm.getVmOptions(), &vm.getParamList()})
    EXPECT_EQ(0, list->size());
}

TEST(javaVm, mainClassGetsSlashesAndTheLastOneWins) {
  struct {
    const char* given;
    const char* stored;
  } cases[] = {
      {"a.b.Main", "a/b/Main"},
      {"Main", "Main"},
      {"com.x.y.App$Inner", "com/x/y/App$Inner"},
      {"already/slashed.Main", "already/slashed/Main"},
      {"", ""},
  };
  // A fresh description per case, so each stored main class comes from one setMainClass call only.
  for (const auto& c : cases) {
    idleVm vm;
    char* handed = copy(c.given);
    vm.setMainClass(handed);
    // Converted in place: the very string handed over is kept.
    EXPECT_EQ(handed, vm.getMainClass()) << c.given;
    EXPECT_STREQ(c.stored, vm.getMainClass()) << c.given;
  }

  // The first value is freed on replacement (the leak checker sees it).
  idleVm vm;
  vm.setMainClass(copy("first.Main"));
  vm.setMainClass(copy("second.Main"));
  EXPECT_STREQ("second/Main", vm.getMainClass());
  // The Java path is replaced the same way but not converted: its slashes stay as given.
  vm.setJavaPath(copy("/one/java"));
  vm.setJavaPath(copy("/two/java"));
  EXPECT_STREQ("/two/java", vm.getJavaProgram());
}

// "/X/APP.JAR" is refused because boot entries are matched case-insensitively, while
// "/x/other.jar" matches nothing and is appended.
TEST(javaVm, bootEntryRefusesALaterClassPathEntryWhateverItsCase) {
  idleVm vm;
  vm.addBootPath(copy("/x/app.jar"));
  vm.addPath(copy("/X/APP.JAR"));
  vm.addPath(copy("/x/other.jar"));
  EXPECT_EQ((strings{"/x/other.jar"}), contents(vm.getClassPath()));
  EXPECT_EQ((strings{"/x/app.jar"}), contents(vm.getBootPath()));
}

TEST(javaVm, bootEntryRemovesOnlyTheFirstMatchingClassPathEntry) {
  idleVm vm;
  for (const char* entry : {"/a", "/b", "/a"}) vm.addPath(copy(entry));
  // "/A" matches the "/a" at index 0 only, so the class path keeps "/b" and the later "/a"; the
  // boot path stores "/A" in the case given.
  vm.addBootPath(copy("/A"));
  EXPECT_EQ((strings{"/b", "/a"}), contents(vm.getClassPath()));
  EXPECT_EQ((strings{"/A"}), contents(vm.getBootPath()));
  // The boot path is not searched for duplicates, nor the class path.
  vm.addBootPath(copy("/A"));
  vm.addPath(copy("/b"));
  EXPECT_EQ((strings{"/b", "/b"}), contents(vm.getClassPath()));
  EXPECT_EQ((strings{"/A", "/A"}), contents(vm.getBootPath()));
}

// "/A" takes "/a" off the class path and "/B" takes "/b" off the boot path; after that every case
// of those names is refused by both addPath and addBootPath.
TEST(javaVm, skipEntryRemovesEarlierEntriesAndRefusesLaterOnes) {
  idleVm vm;
  vm.addPath(copy("/a"));
  vm.addPath(copy("/keep"));
  vm.addBootPath(copy("/b"));
  vm.addBootPath(copy("/boot"));
  vm.addSkipPath(copy("/A"));
  vm.addSkipPath(copy("/B"));
  EXPECT_EQ((strings{"/keep"}), contents(vm.getClassPath()));
  EXPECT_EQ((strings{"/boot"}), contents(vm.getBootPath()));

  for (const char* entry : {"/a", "/b", "/A", "/B"}) {
    vm.addPath(copy(entry));
    vm.addBootPath(copy(entry));
  }
  EXPECT_EQ((strings{"/keep"}), contents(vm.getClassPath()));
  EXPECT_EQ((strings{"/boot"}), contents(vm.getBootPath()));

  // The skip path is not searched for duplicates: "/a" is appended although "/A" is already there.
  vm.addSkipPath(copy("/a"));
  EXPECT_EQ((strings{"/A", "/B", "/a"}), contents(vm.getSkipPath()));
}

TEST(javaVm, createPathJoinsAnyListWithColons) {
  idleVm vm;
  // An empty list joins to "", and one entry gets no separator.
  EXPECT_EQ("", joined(vm, vm.getClassPath()));
  vm.addPath(copy("/a"));
  EXPECT_EQ("/a", joined(vm, vm.getClassPath()));
  vm.addPath(copy("/b"));
  vm.addPath(copy("/c"));
  EXPECT_EQ("/a:/b:/c", joined(vm, vm.getClassPath()));
  vm.addBootPath(copy("/l/app"));
  vm.addBootPath(copy("/l/more"));
  EXPECT_EQ("/l/app:/l/more", joined(vm, vm.getBootPath()));
}

// Only parameters that begin with "-J-", case-sensitively, move, losing "-J": "-J-" becomes "-"
// and "-Jx" stays. "-j-x", "--J-x" and "a -J-b" stay too, since the prefix must start the string
// exactly.
TEST(javaVm, migrateDashJMovesOnlyJDashParameters) {
  struct {
    strings params;
    strings leftParams;
    strings newOptions;
  } cases[] = {
      {{"-J-Xmx1g", "file", "-J-", "-Jx", "-J-Dp=1"},
       {"file", "-Jx"},
       {"-Xmx1g", "-", "-Dp=1"}},
      // Adjacent ones: the index is examined again after a removal.
      {{"-J-a", "-J-b", "-J-c", "x", "-J-d"}, {"x"}, {"-a", "-b", "-c", "-d"}},
      {{"-J", "", "-j-x", "J-x", "--J-x", "a -J-b"},
       {"-J", "", "-j-x", "J-x", "--J-x", "a -J-b"},
       {}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    idleVm vm;
    // The option already present shows that the moved ones go after it, in their parameter order.
    vm.addVmOption(copy("-Dbefore=1"));
    for (const std::string& p : c.params) vm.addParam(copy(p));
    vm.migrateDashJ();
    EXPECT_EQ(c.leftParams, contents(vm.getParamList()));
    strings options{"-Dbefore=1"};
    options.insert(options.end(), c.newOptions.begin(), c.newOptions.end());
    EXPECT_EQ(options, contents(vm.getVmOptions()));
  }
}

// The command line's "--" ends its options: "-J-" parameters after it stay
// parameters, the "--" too; those that "addparam" adds afterwards, and the
// ones before it, are options as ever. "clearparams" drops the mark.
TEST(javaVm, migrateDashJStopsAtTheCommandLinesEndOfOptions) {
  struct {
    const char* name;
    strings commandLine;  // "--" marks the end of options
    strings added;        // after the command line; "<clear>" clears
    strings leftParams;
    strings newOptions;
    int endOfOptions;  // the index of the "--" among the parameters
  } cases[] = {
      {"after --",
       {"-J-a", "--", "-J-b", "x"},
       {},
       {"--", "-J-b", "x"},
       {"-a"},
       1},
      {"-- first", {"--", "-J-a", "--"}, {}, {"--", "-J-a", "--"}, {}, 0},
      {"added ones still count",
       {"--", "-J-a.txt"},
       {"-J-Xmx1g", "p"},
       {"--", "-J-a.txt", "p"},
       {"-Xmx1g"},
       0},
      {"cleared", {"x", "--", "-J-a"}, {"<clear>", "-J-b"}, {}, {"-b"}, -1},
      {"no --", {"-J-a", "y"}, {"-J-b"}, {"y"}, {"-a", "-b"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    idleVm vm;
    for (const std::string& p : c.commandLine) {
      // markEndOfOptions comes before the "--" is added, so the recorded index is the one the "--"
      // then takes.
      if (p == "--") vm.markEndOfOptions();
      vm.addParam(copy(p));
    }
    // endCommandLine closes the literal range; parameters added after it are scanned for "-J-"
    // again. In "added ones still count", "-J-a.txt" at index 1 stays literal, while "-J-Xmx1g" at
    // index 2 moves as "-Xmx1g".
    vm.endCommandLine();
    for (const std::string& p : c.added) {
      if (p == "<clear>")
        vm.clearParams();
      else
        vm.addParam(copy(p));
    }
    // Checked before migrateDashJ; in "cleared", clearParams has dropped the mark, so the index is
    // -1 and the later "-J-b" moves.
    EXPECT_EQ(c.endOfOptions, vm.getEndOfOptionsIndex());
    vm.migrateDashJ();
    EXPECT_EQ(c.leftParams, contents(vm.getParamList()));
    EXPECT_EQ(c.newOptions, contents(vm.getVmOptions()));
  }
}

// A restart needs the two codes equal and non-zero: {-1, -1} restarts, {0, 0} does not.
TEST(javaVm, shouldRestartOnlyOnANonZeroRestartCode) {
  struct {
    int exitCode;
    int restartCode;
    bool restart;
  } cases[] = {
      {3, 3, true},  {0, 0, false},  {3, 0, false},
      {0, 3, false}, {-1, -1, true}, {255, -1, false},
  };
  for (const auto& c : cases) {
    idleVm vm;
    vm.setExitCode(c.exitCode);
    vm.setRestartCode(c.restartCode);
    EXPECT_EQ(c.restart, vm.shouldRestart())
        << c.exitCode << " " << c.restartCode;
  }
}

// The copies are separate strings: their addresses differ from the description's, and they keep
// their text after clearParams frees the originals.
TEST(javaVm, getParamsReturnsIndependentCopies) {
  idleVm vm;
  vm.addParam(copy("one"));
  vm.addParam(copy("two words"));
  stringArray* params = vm.getParams();
  ASSERT_EQ(2, params->size());
  EXPECT_NE(vm.getParamList()[0], (*params)[0]);
  vm.clearParams();
  EXPECT_EQ(0, vm.getParamList().size());
  EXPECT_EQ((strings{"one", "two words"}), contents(*params));
  delete params;

  // With no parameters getParams still returns a list, of size 0, which the caller deletes.
  stringArray* none = vm.getParams();
  EXPECT_EQ(0, none->size());
  delete none;
}

namespace {

// The path rules written as plain scans over the lists: what the indexed
// lists of the description must give.
struct scannedLists {
  // A model of the path rules as plain scans with strcasecmp, the result the indexed lists must
  // match.
  strings classPath, bootPath, skipPath;

  static int find(const strings& list, const std::string& s) {
    for (size_t i = 0; i < list.size(); i++)
      if (strcasecmp(list[i].c_str(), s.c_str()) == 0) return (int)i;
    return -1;
  }
  static void removeFirst(strings& list, const std::string& s) {
    int i = find(list, s);
    if (i >= 0) list.erase(list.begin() + i);
  }
  // Kind 'p' is addPath, 'b' addBootPath, and anything else addSkipPath, in the order the
  // description applies each rule.
  void apply(char kind, const std::string& s) {
    if (kind == 'p') {
      if (find(bootPath, s) < 0 && find(skipPath, s) < 0)
        classPath.push_back(s);
    } else if (kind == 'b') {
      removeFirst(classPath, s);
      if (find(skipPath, s) < 0) bootPath.push_back(s);
    } else {
      removeFirst(classPath, s);
      removeFirst(bootPath, s);
      skipPath.push_back(s);
    }
  }
};

}  // namespace

TEST(javaVm, indexedPathListsFollowTheScanningRules) {
  // p: addPath, b: addBootPath, s: addSkipPath; each entry a path.
  const std::vector<std::vector<std::pair<char, std::string>>> sequences = {
      // Mixed-case duplicates: a boot entry takes one class path copy away.
      {{'p', "/a"}, {'p', "/A"}, {'p', "/a"}, {'b', "/a"}, {'p', "/B"}},
      // Boot and skip interplay in both orders.
      {{'b', "/x"}, {'p', "/X"}, {'s', "/x"}, {'b', "/X"}, {'p', "/x"}},
      {{'s', "/q"}, {'s', "/Q"}, {'p', "/q"}, {'b', "/q"}},
      // Repeated entries, removed one at a time.
      {{'p', "/r"},
       {'p', "/r"},
       {'p', "/r"},
       {'b', "/R"},
       {'s', "/r"},
       {'p', "/r"}},
  };
  std::vector<std::vector<std::pair<char, std::string>>> all = sequences;
  // And a long pseudo-random mix over a few names in varying case, so
  // that every list is indexed late, early and after removals.
  unsigned seed = 12345;
  std::vector<std::pair<char, std::string>> mixed;
  for (int i = 0; i < 3000; i++) {
    // A linear congruential step from a fixed seed repeats the same 3000 steps on every run. The
    // kinds come five 'p' to two 'b' to one 's', the names from 23 values, and one bit turns
    // "/lib" into "/Lib" for a case variant.
    seed = seed * 1103515245 + 12345;
    char kind = "pppppbbs"[(seed >> 16) % 8];
    std::string name = "/lib/N" + std::to_string((seed >> 8) % 23);
    if ((seed >> 4) & 1) name[1] = 'L';
    mixed.emplace_back(kind, name);
  }
  all.push_back(mixed);

  // Each sequence starts from a fresh description and model; the three lists are compared once the
  // whole sequence is applied.
  for (const auto& sequence : all) {
    idleVm vm;
    scannedLists expected;
    for (const auto& step : sequence) {
      if (step.first == 'p') vm.addPath(copy(step.second));
      if (step.first == 'b') vm.addBootPath(copy(step.second));
      if (step.first == 's') vm.addSkipPath(copy(step.second));
      expected.apply(step.first, step.second);
    }
    EXPECT_EQ(expected.classPath, contents(vm.getClassPath()));
    EXPECT_EQ(expected.bootPath, contents(vm.getBootPath()));
    EXPECT_EQ(expected.skipPath, contents(vm.getSkipPath()));
  }
}
