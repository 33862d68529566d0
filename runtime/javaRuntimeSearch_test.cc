/*
 * Tests the Java runtime search: parsing of a "javaversion" range, the order in which
 * chooseJavaRuntime tries javapath, a carried runtime, JAVA_HOME, PATH and installed runtimes, and
 * how findInstalledJavaPrograms walks the standard places under a root. Each test lays out fake
 * runtime homes in a scratch directory with makeRuntime. It points JAVA_HOME and PATH at them
 * through an environment object, which puts the variables back when it goes out of scope, so no
 * case sees another's settings. Choices and thrown messages are compared as whole strings.
 */
#include "runtime/javaRuntimeSearch.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/testSupport.h"

namespace {

// Sets environment variables for the life of the object, then restores
// them (or their absence).
class environment {
 public:
  void set(const char* name, const std::string& value) {
    // Remembered before the change, so the destructor restores the value the variable had before
    // this object first touched it, not one this object set.
    remember(name);
    setenv(name, value.c_str(), 1);
  }
  void unset(const char* name) {
    remember(name);
    unsetenv(name);
  }
  // Each remembered name is set back to its old value if it had one, and unset if it had none.
  ~environment() {
    for (auto& saved : values) {
      if (saved.second.first)
        setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
      else
        unsetenv(saved.first.c_str());
    }
  }

 private:
  // Only the first call for a name records it. Setting PATH twice still restores the PATH from
  // before the first call.
  void remember(const char* name) {
    for (auto& saved : values)
      if (saved.first == name) return;
    const char* value = getenv(name);
    // getenv gives null for an unset variable. That is kept as false with an empty value, so the
    // destructor unsets the variable rather than setting it to "".
    values.push_back({name, {value != nullptr, value ? value : ""}});
  }
  // Name, then whether it was set and its old value.
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> values;
};

// A runtime home with a stand-in bin/java and, unless `version` is "", a
// release file saying that version.
std::string makeRuntime(const std::string& home, const std::string& version) {
  std::string path;
  // Makes each ancestor of `home` in turn. The search starts at index 1 so the leading '/' gives
  // no empty prefix. "/s/jvm/java-8" makes "/s" and "/s/jvm"; mkdir failing on an existing
  // directory is ignored.
  for (size_t slash = home.find('/', 1); slash != std::string::npos;
       slash = home.find('/', slash + 1))
    mkdir(home.substr(0, slash).c_str(), 0755);
  mkdir(home.c_str(), 0755);
  mkdir((home + "/bin").c_str(), 0755);
  // Written executable, since the search passes over a java that cannot be run.
  writeFile(home + "/bin/java", "#!/bin/sh\n", 0755);
  // An empty version leaves no release file, so the runtime's version is unknown.
  if (!version.empty())
    writeFile(home + "/release", "JAVA_VERSION=\"" + version + "\"\n");
  // The java program's path, which is what the search reports as chosen.
  return home + "/bin/java";
}

}  // namespace

TEST(javaVersionRange, parsesVersionsAndRanges) {
  struct {
    const char* text;
    bool ok;
    int min, max;
    const char* described;
  } cases[] = {
      {"17", true, 17, 0, "Java 17 or later"},
      {"11-21", true, 11, 21, "Java 11 to 21"},
      {"1.8", true, 8, 0, "Java 8 or later"},
      {"1.8-11", true, 8, 11, "Java 8 to 11"},
      {"17-17", true, 17, 17, "Java 17"},
      {"", false, 0, 0, ""},
      {"abc", false, 0, 0, ""},
      {"17-", false, 0, 0, ""},
      {"21-17", false, 0, 0, ""},
      {"17 ", false, 0, 0, ""},
      {"-17", false, 0, 0, ""},
      {"0", false, 0, 0, ""},
      {"99999999999999999999", false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Refused texts expect min and max of 0, so a failed parse must leave the range as
    // constructed. Among accepted ones, max 0 means no upper bound ("17" gives 17, 0).
    javaVersionRange range;
    EXPECT_EQ(c.ok, parseJavaVersionRange(c.text, &range));
    EXPECT_EQ(c.min, range.min);
    EXPECT_EQ(c.max, range.max);
    if (c.ok) {
      // describe is checked only for a range that parsed.
      EXPECT_EQ(c.described, range.describe());
    }
  }
}

// The chosen runtime for each combination of javapath, JAVA_HOME, PATH,
// installed runtimes and "javaversion".
TEST(javaRuntimeSearch, choosesTheFirstCandidateTheRangeAdmits) {
  scratchDirectory dir;
  std::string path11 = makeRuntime(dir / "path11", "11.0.2");
  std::string home17 = makeRuntime(dir / "home17", "17.0.1");
  // No release file: a javapath of unknown version.
  std::string given = makeRuntime(dir / "given", "");
  std::string given21 = makeRuntime(dir / "given21", "21");
  // Listed out of version order on purpose. "Newest first" picks installed[1] (25), and the "none
  // satisfies a range" message lists them as 25, 21, 8, then the unknown one last.
  std::vector<std::string> installed = {
      makeRuntime(dir / "jvm/java-8", "1.8.0_392"),
      makeRuntime(dir / "jvm/java-25", "25"),
      makeRuntime(dir / "jvm/java-21", "21.0.3"),
      makeRuntime(dir / "jvm/odd", "")};
  // An existing directory with no java in it, used as a JAVA_HOME that holds none and as a PATH
  // that finds none.
  std::string empty = dir / "empty";
  mkdir(empty.c_str(), 0755);
  // A "java" that a shell would not run: no execute permission.
  for (const char* home : {"unrunnableHome", "unrunnablePath"})
    chmod(makeRuntime(dir / home, "25").c_str(), 0644);
  // Every thrown message ends with this line.
  const std::string download =
      "\nhttps://www.tavimor.com/fenwrite/resources/javaruntime.html";

  struct {
    const char* name;
    std::string javaPath;  // "" for none
    std::string javaHome;  // "" for unset
    std::string path;      // the PATH directory
    // False gives the chooser an empty list of installed runtimes.
    bool withInstalled;
    const char* range;   // "" for none
    std::string chosen;  // "" when a message is thrown
    std::string reason;  // or the message
  } cases[] = {
      {"javapath wins untested", dir / "nowhere/java", dir / "home17",
       dir / "path11/bin", true, "", dir / "nowhere/java", "javapath"},
      {"JAVA_HOME before PATH", "", dir / "home17", dir / "path11/bin", true,
       "", home17, "JAVA_HOME"},
      {"JAVA_HOME without java", "", empty, dir / "path11/bin", true, "",
       path11, "PATH"},
      {"JAVA_HOME's java without execute permission", "",
       dir / "unrunnableHome", dir / "path11/bin", true, "", path11, "PATH"},
      {"PATH skips a java without execute permission", "", "",
       dir / "unrunnablePath/bin:" + dir / "path11/bin", true, "", path11,
       "PATH"},
      {"installed only when nothing else", "", "", empty, true, "",
       installed[1], "installed runtime, newest first"},
      {"nothing at all", "", "", empty, false, "", "",
       "Unable to find a Java Runtime. Please download and install a Java "
       "Runtime from" +
           download},
      {"range skips older ones", "", dir / "home17", dir / "path11/bin", true,
       "21", installed[1], "installed runtime, newest first"},
      {"range met by JAVA_HOME", "", dir / "home17", dir / "path11/bin", true,
       "17", home17, "JAVA_HOME"},
      {"upper bound", "", dir / "home17", dir / "path11/bin", true, "1.8-11",
       path11, "PATH"},
      {"newest inside a range", "", "", empty, true, "17-21", installed[2],
       "installed runtime, newest first"},
      {"1.8 means 8", "", "", empty, true, "1.8-1.8", installed[0],
       "installed runtime, newest first"},
      {"javapath of unknown version counts", given, dir / "home17", "", true,
       "21", given, "javapath"},
      {"javapath of a known version must fit", given21, dir / "home17", "",
       true, "25", installed[1], "installed runtime, newest first"},
      {"none satisfies", "", dir / "home17", dir / "path11/bin", false, "21",
       "",
       "This application needs Java 21 or later. Found: " + home17 + " (17), " +
           path11 + " (11). Install a newer Java runtime or set JAVA_HOME." +
           download},
      {"none satisfies a range", "", "", dir / "path11/bin", true, "12-16", "",
       "This application needs Java 12 to 16. Found: " + path11 + " (11), " +
           installed[1] + " (25), " + installed[2] + " (21), " + installed[0] +
           " (8), " + installed[3] +
           " (unknown version). Install a suitable Java runtime or set "
           "JAVA_HOME." +
           download},
      {"nothing found for a range", "", "", empty, false, "17", "",
       "This application needs Java 17 or later. Found: none. Install a "
       "newer Java runtime or set JAVA_HOME." +
           download},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made per case, so each case's JAVA_HOME and PATH are put back before the next case.
    environment env;
    if (c.javaHome.empty())
      env.unset("JAVA_HOME");
    else
      env.set("JAVA_HOME", c.javaHome);
    // PATH is never left as the test's own, which could find a java on the machine. An empty entry
    // points it at the empty directory.
    env.set("PATH", c.path.empty() ? empty : c.path);
    javaVersionRange range;
    // With no range the default range admits any version.
    if (*c.range) {
      ASSERT_TRUE(parseJavaVersionRange(c.range, &range));
    }
    std::vector<std::string> candidates;
    if (c.withInstalled) candidates = installed;
    javaRuntimeChoice choice;
    // thrownMessage gives the thrown message, or "<nothing thrown>" when the call returns.
    std::string message = thrownMessage([&] {
      choice = chooseJavaRuntime(
          c.javaPath.empty() ? nullptr : c.javaPath.c_str(), range, candidates);
    });
    // An empty `chosen` marks a case that must throw `reason`.
    if (c.chosen.empty()) {
      EXPECT_EQ(c.reason, message);
    } else {
      EXPECT_EQ("<nothing thrown>", message);
      EXPECT_EQ(c.chosen, choice.program);
      EXPECT_EQ(c.reason, choice.reason);
    }
  }
}

// The runtime that the program carries comes right after "javapath": it
// wins over JAVA_HOME, PATH and the installed runtimes, unless a range
// refuses its version.
TEST(javaRuntimeSearch, aCarriedRuntimeComesAfterJavapathOnly) {
  scratchDirectory dir;
  std::string home25 = makeRuntime(dir / "home25", "25");
  std::string given = makeRuntime(dir / "given", "21");
  // Never created on disk. The carried runtime's version comes from offeredRuntime (17), not from
  // a release file.
  std::string inside = dir / "cache/runtime-1/bin/java";
  std::vector<std::string> installed = {makeRuntime(dir / "jvm/java-21", "21")};
  struct {
    const char* name;
    std::string javaPath;  // "" for none
    const char* range;     // "" for none
    std::string chosen;
    std::string reason;
  } cases[] = {
      {"ahead of JAVA_HOME", "", "", inside, "inside the program"},
      {"javapath still wins", given, "", given, "javapath"},
      {"admitted by the range", "", "11-17", inside, "inside the program"},
      {"refused by the range", "", "21", home25, "JAVA_HOME"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    environment env;
    env.set("JAVA_HOME", dir / "home25");
    // A PATH directory that does not exist, so only JAVA_HOME and the installed runtime compete
    // with the carried one.
    env.set("PATH", dir / "nowhere");
    javaVersionRange range;
    if (*c.range) {
      ASSERT_TRUE(parseJavaVersionRange(c.range, &range));
    }
    // Version 17: "11-17" admits it, while "21" refuses it and the choice falls to JAVA_HOME's 25.
    offeredRuntime carried{inside, 17};
    javaRuntimeChoice choice;
    EXPECT_EQ("<nothing thrown>", thrownMessage([&] {
                choice = chooseJavaRuntime(
                    c.javaPath.empty() ? nullptr : c.javaPath.c_str(), range,
                    installed, &carried);
              }));
    EXPECT_EQ(c.chosen, choice.program);
    EXPECT_EQ(c.reason, choice.reason);
  }
}

TEST(javaRuntimeSearch, findsInstalledRuntimesInTheStandardPlaces) {
  scratchDirectory root;
  scratchDirectory scratch;
  // A home whose name would be a pattern to glob: it is taken as written.
  std::string home = scratch / "ann*[x]";
  std::string java21 = makeRuntime(root / "usr/lib/jvm/java-21", "21");
  // The expected order is by place, then by name within a place. java-17 comes before java-21
  // although java-21 was made first.
  std::vector<std::string> expected = {
      makeRuntime(root / "usr/lib/jvm/java-17", "17"),
      java21,  // one place's runtimes in name order
      makeRuntime(root / "usr/java/jdk1.8", "1.8.0"),
      makeRuntime(root / "opt/java/zulu", "21"),
      makeRuntime(root / "opt/jdk-25", "25"),
      makeRuntime(home + "/.sdkman/candidates/java/21.0.1-tem", "21"),
      makeRuntime(home + "/.jdks/corretto-11", "11")};
  // Not runtimes: a directory without bin/java, a link to one already
  // found, a hidden directory, one in /opt not named jdk*.
  mkdir((root / "usr/lib/jvm/broken").c_str(), 0755);
  // A link to java-17 must not make it appear twice.
  ASSERT_EQ(0, symlink((root / "usr/lib/jvm/java-17").c_str(),
                       (root / "usr/lib/jvm/java-1.17").c_str()));
  makeRuntime(root / "usr/lib/jvm/.java-11", "11");
  makeRuntime(root / "opt/other-11", "11");
  // The root argument puts the standard system places under the scratch directory.
  EXPECT_EQ(expected, findInstalledJavaPrograms(root.path(), home.c_str()));
}
