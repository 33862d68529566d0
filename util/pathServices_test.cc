// The path services shared by both deliverables. They are linked here with
// the Unix variants, whose testFile accepts any existing entry.
#include "util/pathServices.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/support/testSupport.h"
#include "util/stringArray.h"
#include "util/strings.h"

// Declared so that SetUp and the environment test can walk the entries directly.
extern char** environ;

namespace {

std::string currentDirectory() {
  // With a null buffer the C library allocates one of the needed size, which free releases.
  char* cwd = getcwd(nullptr, 0);
  std::string result(cwd);
  free(cwd);
  return result;
}

// Takes an owned string (possibly null) and returns its text, or "<none>".
std::string taken(char* owned) {
  ownedString holder(owned);
  return owned ? std::string(owned) : "<none>";
}

void makeDirectory(const std::string& path) {
  ASSERT_EQ(0, mkdir(path.c_str(), 0755)) << path;
}

void makeLink(const std::string& target, const std::string& link) {
  ASSERT_EQ(0, symlink(target.c_str(), link.c_str())) << link;
}

// Every test may change the working directory and the environment; both
// are put back afterwards.
class pathServicesTest : public ::testing::Test {
 protected:
  // The entries are copied as strings, because clearenv and setenv may change both the array and
  // its strings.
  void SetUp() override {
    savedDirectory = currentDirectory();
    for (char** entry = environ; *entry; entry++)
      savedEnvironment.push_back(*entry);
  }

  // Clears everything and sets each saved entry again, so variables a test added vanish and
  // changed ones regain their values. Splitting at the first "=" keeps a value such as "a=b="
  // whole.
  void TearDown() override {
    clearenv();
    for (const std::string& entry : savedEnvironment) {
      size_t equals = entry.find('=');
      setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(),
             1);
    }
    // Runs after the environment is restored, so a test that left a removed directory still ends
    // back in the saved one.
    EXPECT_EQ(0, chdir(savedDirectory.c_str()));
  }

  void enter(const std::string& directory) {
    ASSERT_EQ(0, chdir(directory.c_str())) << directory;
  }

  scratchDirectory scratch;

 private:
  std::string savedDirectory;
  std::vector<std::string> savedEnvironment;
};

}  // namespace

TEST_F(pathServicesTest, createAbsolutePathAppliesComponentsAsText) {
  const std::string& root = scratch.path();
  // The first component of the canonical scratch directory: itself canonical.
  const std::string top = root.substr(0, root.find('/', 1));
  makeDirectory(root + "/a");
  makeDirectory(root + "/a/b");
  makeDirectory(root + "/x");
  makeDirectory(root + "/x/y");
  writeFile(root + "/a/b/c.config", "");
  writeFile(root + "/x/y/c.config", "");
  makeLink(root + "/x/y", root + "/link");
  makeLink("a/b", root + "/relativeLink");

  struct absoluteCase {
    std::string base;
    const char* path;
    std::string expected;
  };
  const absoluteCase cases[] = {
      {root + "/a/b", "../c", root + "/a/c"},
      {root + "/a", "b/./c/", root + "/a/b/c"},
      {root + "/a", "b//c", root + "/a/b//c"},
      {root + "/a", "b/c/..", root + "/a/b"},
      {root + "/a", "nothing/here", root + "/a/nothing/here"},
      {root + "/a", "", root + "/a"},
      {root + "/a", ".", root + "/a"},
      {root + "/a", "./", root + "/a"},
      {root + "/a/b", "../../c", root + "/c"},
      {root + "/a/b/c.config", "..", root + "/a/b"},
      {root + "/a/b/c.config", "../d.config", root + "/a/b/d.config"},
      {root + "/link/c.config", "..", root + "/x/y"},
      {root + "/link", "z", root + "/x/y/z"},
      {root + "/relativeLink", "z", root + "/a/b/z"},
      {root + "/a/../x/./y", "z", root + "/x/y/z"},
      {root + "//a///b/", "c", root + "/a/b/c"},
      {root, "/x/../y", "/x/../y"},
      {root, "/", "/"},
      {"/", "x", "/x"},
      {"/", "", "/"},
      {"/", "..", "/"},
      {"/", "../x", "/x"},
      {top, "..", "/"},
      {top, "../x", "/x"},
      // The empty directory of a file in the root directory.
      {"", "x", "/x"},
      // An unresolvable base is used as written.
      {root + "/missing", "f", root + "/missing/f"},
  };
  // Each result is taken, and so freed, before it is compared.
  for (const absoluteCase& c : cases) {
    SCOPED_TRACE("base " + c.base + ", path " + c.path);
    EXPECT_EQ(c.expected, taken(createAbsolutePath(c.base.c_str(), c.path)));
  }
}

// Entering through viaLink checks that the base is the canonical working directory, not the path
// used to enter it. That is why results lie under real, and ".." leads to the scratch directory
// itself.
TEST_F(pathServicesTest, createAbsolutePathWithoutBaseUsesTheWorkingDirectory) {
  makeDirectory(scratch / "real");
  makeLink(scratch / "real", scratch / "viaLink");
  // Entered through a link: the base is the canonical directory.
  enter(scratch / "viaLink");
  const std::string cwd = scratch / "real";
  struct cwdCase {
    const char* path;
    std::string expected;
  };
  const cwdCase cases[] = {
      {"", cwd},
      {"./prog", cwd + "/prog"},
      {"sub/../prog", cwd + "/prog"},
      {"..", scratch.path()},
      {"/abs", "/abs"},
  };
  for (const cwdCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.expected, taken(createAbsolutePath(nullptr, c.path)));
  }
}

// Once the entered directory is removed, the working directory cannot be read. The message carries
// the system's reason text.
TEST_F(pathServicesTest, aVanishedWorkingDirectoryIsReportedWithTheReason) {
  std::string gone = scratch / "gone";
  makeDirectory(gone);
  enter(gone);
  ASSERT_EQ(0, rmdir(gone.c_str()));
  // delete[] releases the result in case nothing is thrown.
  EXPECT_EQ("Unable to read the working directory: No such file or directory",
            thrownMessage([] { delete[] createAbsolutePath(nullptr, "x"); }));
}

// Seven 200-byte components add 7 × 201 = 1407 bytes to the working directory. The built path adds
// 30 × 201 + 3 = 6033 bytes. Since deep is canonical, the relative components are joined as text
// and need not exist.
TEST_F(pathServicesTest, createAbsolutePathHandlesLongPaths) {
  // A working directory far beyond 1024 bytes.
  std::string deep = scratch.path();
  const std::string component(200, 'd');
  for (int i = 0; i < 7; i++) {
    deep += "/" + component;
    makeDirectory(deep);
  }
  enter(deep);
  EXPECT_EQ(deep, taken(createAbsolutePath(nullptr, "")));

  // A built path far beyond 4096 bytes.
  std::string longPath;
  for (int i = 0; i < 30; i++) longPath += component + "/";
  longPath += "end";
  EXPECT_EQ(deep + "/" + longPath,
            taken(createAbsolutePath(deep.c_str(), longPath.c_str())));
}

// createExePath only asks testFile, so "plain" at mode 0644 is found. The directory part of each
// result is canonical: linkbin leads to bin1, and "bin1/../bin2/" to bin2. A relative element such
// as "rel" is resolved against the working directory, root/cwd.
TEST_F(pathServicesTest, createExePathSearchesPath) {
  const std::string root = scratch.path();
  for (const char* directory : {"bin1", "bin2", "cwd", "cwd/rel"})
    makeDirectory(root + "/" + directory);
  writeFile(root + "/bin1/prog", "", 0755);
  writeFile(root + "/bin1/plain", "", 0644);
  writeFile(root + "/bin2/prog", "", 0755);
  writeFile(root + "/bin2/other", "", 0755);
  writeFile(root + "/cwd/local", "", 0755);
  writeFile(root + "/cwd/rel/tool", "", 0755);
  makeLink(root + "/bin1", root + "/linkbin");
  enter(root + "/cwd");

  const std::string bin1 = root + "/bin1";
  const std::string bin2 = root + "/bin2";
  struct searchCase {
    const char* name;
    std::string path;  // "<unset>": no PATH at all
    std::string expected;
  };
  // In "bin1::" the empty element between the two colons is the working directory. That is why
  // "local" is found there and "other" is not.
  const searchCase cases[] = {
      {"prog", "<unset>", "<none>"},
      {"prog", "", "<none>"},
      {"prog", bin1 + ":" + bin2, bin1 + "/prog"},
      {"prog", bin2 + ":" + bin1, bin2 + "/prog"},
      {"other", bin1 + ":" + bin2, bin2 + "/other"},
      {"prog", root + "/missing:" + bin2, bin2 + "/prog"},
      {"missing", bin1 + ":" + bin2, "<none>"},
      // No execute permission is asked for.
      {"plain", bin1, bin1 + "/plain"},
      // The directory part is canonical, the name kept as given.
      {"prog", root + "/linkbin", bin1 + "/prog"},
      {"prog", root + "/bin1/../bin2/", bin2 + "/prog"},
      // Relative and empty elements stand for the working directory.
      {"tool", "rel", root + "/cwd/rel/tool"},
      {"local", bin1 + "::" + bin2, root + "/cwd/local"},
      {"local", ":" + bin1, root + "/cwd/local"},
      {"local", bin1 + "::", root + "/cwd/local"},
      {"other", bin1 + "::", "<none>"},
      // A trailing colon adds no element.
      {"local", bin1 + ":", "<none>"},
      {"local", bin1, "<none>"},
  };
  for (const searchCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in PATH " + c.path);
    // "<unset>" tells removing PATH apart from setting it to an empty string; both cases expect no
    // result.
    if (c.path == "<unset>") {
      unsetenv("PATH");
    } else {
      setenv("PATH", c.path.c_str(), 1);
    }
    EXPECT_EQ(c.expected, taken(createExePath(c.name)));
  }
}

// The search for a program to run skips what a shell skips: an entry
// without execute permission, a directory, a dangling link.
TEST_F(pathServicesTest, createProgramPathOnPathTakesOnlyExecutableFiles) {
  // Each of the plain, dir and dangling directories holds a "java" that is passed over. In
  // "plain::good" the empty element is the working directory, so root/cwd/java wins before good is
  // reached. A name holding "/" and an empty name give nothing.
  const std::string root = scratch.path();
  for (const char* directory : {"plain", "dir", "dangling", "good", "cwd"})
    makeDirectory(root + "/" + directory);
  // The script text is present, but mode 0644 grants no execute permission.
  writeFile(root + "/plain/java", "#!/bin/sh\n", 0644);
  makeDirectory(root + "/dir/java");
  makeLink(root + "/nowhere", root + "/dangling/java");
  writeFile(root + "/good/java", "#!/bin/sh\n", 0755);
  makeDirectory(root + "/linked");
  // The link is followed for the test, but the result keeps the link's own path, root/linked/java.
  makeLink(root + "/good/java", root + "/linked/java");
  writeFile(root + "/cwd/java", "#!/bin/sh\n", 0755);
  enter(root + "/cwd");
  const std::string skipped =
      root + "/plain:" + root + "/dir:" + root + "/dangling";
  struct searchCase {
    const char* name;
    std::string path;
    std::string expected;
  };
  const searchCase cases[] = {
      {"java", skipped + ":" + root + "/good", root + "/good/java"},
      {"java", skipped, "<none>"},
      {"java", root + "/linked:" + root + "/good", root + "/linked/java"},
      {"java", root + "/plain::" + root + "/good", root + "/cwd/java"},
      {"java", "", "<none>"},
      {"good/java", root, "<none>"},
      {"", root + "/good", "<none>"},
  };
  for (const searchCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in PATH " + c.path);
    setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(c.expected, taken(createProgramPathOnPath(c.name)));
  }
  // isExecutableFile is also checked directly on each kind of entry the search passes over or
  // accepts.
  EXPECT_TRUE(isExecutableFile((root + "/linked/java").c_str()));
  EXPECT_FALSE(isExecutableFile((root + "/plain/java").c_str()));
  EXPECT_FALSE(isExecutableFile((root + "/dir/java").c_str()));
  EXPECT_FALSE(isExecutableFile((root + "/dangling/java").c_str()));
}

// A name holding "/" is made absolute against the canonical working directory, real. That is why
// "sub/prog" is returned though sub does not exist, and why "../prog" leads to the scratch
// directory. A leading "/" keeps "/x/../prog" as written.
TEST_F(pathServicesTest, createExePathOfANameWithASlash) {
  makeDirectory(scratch / "real");
  makeLink(scratch / "real", scratch / "viaLink");
  enter(scratch / "viaLink");
  // PATH plays no part once the name holds a "/"; nothing needs to exist.
  setenv("PATH", scratch.path().c_str(), 1);
  writeFile(scratch / "prog", "", 0755);
  struct slashCase {
    const char* name;
    std::string expected;
  };
  const slashCase cases[] = {
      {"./prog", scratch / "real/prog"},
      {"sub/prog", scratch / "real/sub/prog"},
      {"../prog", scratch / "prog"},
      {"/x/../prog", "/x/../prog"},
      {"/", "/"},
  };
  for (const slashCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, taken(createExePath(c.name)));
  }
  EXPECT_EQ(nullptr, createExePath(nullptr));
}

TEST_F(pathServicesTest, getFileSizeMeasuresTheWholeFile) {
  // The files hold NUL bytes, so the size is a byte count, not a string length. 0 checks the empty
  // file, and 70000 a file larger than one small read.
  for (size_t size : {0, 1, 12, 70000}) {
    SCOPED_TRACE(size);
    std::string path = scratch / ("file" + std::to_string(size));
    writeFile(path, std::string(size, '\0'));
    EXPECT_EQ((int64_t)size, getFileSize(path.c_str()));
  }
}

// On the twelve-byte file, offset 10 with count 5 yields only bytes 10 and 11, "ab". Offsets 12
// and 20 and a count of 0 yield nothing. Reading the big file from 99990 for 20 bytes yields its
// last 10.
TEST_F(pathServicesTest, createFileContentReadsARange) {
  const std::string twelve = scratch / "twelve";
  writeFile(twelve, "0123456789ab");
  const std::string binary = scratch / "binary";
  writeFile(binary, std::string("a\0b\0\xff", 5));
  const std::string big = scratch / "big";
  std::string bigContent;
  for (int i = 0; i < 100000; i++) bigContent += (char)('a' + i % 26);
  writeFile(big, bigContent);

  struct rangeCase {
    std::string path;
    int64_t offset;
    int64_t count;
    std::string expected;
  };
  const rangeCase cases[] = {
      {twelve, 0, 12, "0123456789ab"},
      {twelve, 10, 5, "ab"},
      {twelve, 3, 4, "3456"},
      {twelve, 0, 100, "0123456789ab"},
      {twelve, 12, 4, ""},
      {twelve, 20, 3, ""},
      {twelve, 5, 0, ""},
      {binary, 0, 5, std::string("a\0b\0\xff", 5)},
      {binary, 1, 3, std::string("\0b\0", 3)},
      {big, 99990, 20, bigContent.substr(99990)},
      {big, 0, 100000, bigContent},
  };
  for (const rangeCase& c : cases) {
    SCOPED_TRACE(c.path + " from " + std::to_string(c.offset) + " for " +
                 std::to_string(c.count));
    // The buffer is count + 1 bytes, for example 6 for count 5, whatever the file holds.
    ownedString content(createFileContent(c.path.c_str(), c.offset, c.count));
    // The bytes read, then a NUL, all inside the count + 1 bytes.
    EXPECT_EQ(c.expected, std::string(content.get(), c.expected.size()));
    // For the "ab" case this checks index 2: the NUL comes straight after the bytes read, not at
    // the end of the buffer.
    EXPECT_EQ(0, content[c.expected.size()]);
  }
}

// A missing file, a directory, a path through a missing directory and the empty path all give the
// same message. That message names the path as passed, from both getFileSize and
// createFileContent.
TEST_F(pathServicesTest, unreadableFilesAreReportedByPath) {
  makeDirectory(scratch / "dir");
  const std::string paths[] = {scratch / "missing", scratch / "dir",
                               scratch / "missing/below", ""};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string message = "Unable to open '" + path + "'";
    EXPECT_EQ(message, thrownMessage([&] { getFileSize(path.c_str()); }));
    EXPECT_EQ(message, thrownMessage([&] {
                delete[] createFileContent(path.c_str(), 0, 10);
              }));
  }
}

// A path of more than 6000 bytes must appear in the message whole.
TEST_F(pathServicesTest, unreadableFileMessageIsNotCut) {
  std::string path = scratch.path();
  for (int i = 0; i < 30; i++) path += "/" + std::string(200, 'm');
  EXPECT_EQ("Unable to open '" + path + "'",
            thrownMessage([&] { getFileSize(path.c_str()); }));
}

// An empty value comes back as "", not null. The value is everything after the first "=", so
// "a=b=" is kept whole.
TEST_F(pathServicesTest, createEnvironmentValue) {
  setenv("UTILTEST_SET", "some value", 1);
  setenv("UTILTEST_EMPTY", "", 1);
  setenv("UTILTEST_EQUALS", "a=b=", 1);
  unsetenv("UTILTEST_UNSET");
  struct valueCase {
    const char* name;
    std::string expected;
  };
  const valueCase cases[] = {
      {"UTILTEST_SET", "some value"},
      {"UTILTEST_EMPTY", ""},
      {"UTILTEST_EQUALS", "a=b="},
      {"UTILTEST_UNSET", "<none>"},
  };
  for (const valueCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, taken(createEnvironmentValue(c.name)));
  }
}

TEST_F(pathServicesTest, addEnvironmentNamesListsEveryEntryInOrder) {
  // The entry reads "UTILTEST_X==1". Its name still ends at the first "=", and its value begins
  // with one.
  setenv("UTILTEST_X", "=1", 1);
  setenv("UTILTEST_EMPTY", "", 1);
  stringArray names;
  names.append(createStringCopy("kept"));
  addEnvironmentNames(&names);

  // The expectation is built from environ after the calls, so its order matches the environment's
  // own order. "kept" must stay first because names are appended.
  std::vector<std::string> expected{"kept"};
  for (char** entry = environ; *entry; entry++) {
    std::string text(*entry);
    expected.push_back(text.substr(0, text.find('=')));
  }
  std::vector<std::string> actual = contents(names);
  EXPECT_EQ(expected, actual);
  // Each name set by the test appears exactly once.
  std::set<std::string> unique(actual.begin(), actual.end());
  EXPECT_EQ(1u, unique.count("UTILTEST_X"));
  EXPECT_EQ(1u, unique.count("UTILTEST_EMPTY"));
}

// The comparison is case-sensitive and needs a "." just before the suffix plus a name longer than
// the suffix. So ".jar" matches while "jar", "xjar" and "a-jar" do not. "a.jar.bak" fails because
// the name must end in the suffix.
TEST(pathServices, nameHasSuffix) {
  struct suffixCase {
    const char* name;
    const char* suffix;
    bool matches;
  };
  const suffixCase cases[] = {
      {"a.jar", "jar", true},
      {".jar", "jar", true},
      {"lib.x.jar", "jar", true},
      {"a.config", "config", true},
      {".config", "config", true},
      {"A.JAR", "jar", false},
      {"a.Jar", "jar", false},
      {"jar", "jar", false},
      {"xjar", "jar", false},
      {"a-jar", "jar", false},
      {"a.jar.bak", "jar", false},
      {"a.config.old", "config", false},
      {"A.CONFIG", "config", false},
      {"config", "config", false},
      {"a.jarx", "jar", false},
      {"ar", "jar", false},
      {".", "jar", false},
      {"..", "jar", false},
      {"", "jar", false},
  };
  for (const suffixCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.suffix);
    EXPECT_EQ(c.matches, nameHasSuffix(c.name, c.suffix));
  }
}

namespace {

// What addFiles appends for `suffix` to a list that already holds an
// entry, which must stay first.
std::vector<std::string> listedAfterAnEntry(const std::string& directory,
                                            const char* suffix) {
  stringArray list;
  // The earlier entry shows that addFiles appends and does not replace.
  list.append(createStringCopy("earlier"));
  addFiles(&list, directory.c_str(), suffix);
  std::vector<std::string> listed = contents(list);
  // The list is returned unchanged on failure, so the caller's comparison fails as well.
  if (listed.empty() || listed.front() != "earlier") {
    ADD_FAILURE() << "the entry already in the list did not stay first";
    return listed;
  }
  listed.erase(listed.begin());
  return listed;
}

}  // namespace

// "includedir" and "addjars" take the files of a directory in byte order,
// whatever order the file system keeps, and only files: hidden names (an
// editor's lock file), directories, FIFOs and dangling links are passed
// over, a link to a file counts as the file.
TEST(pathServices, addFilesListsFilesInByteOrder) {
  // Byte order puts digits before uppercase and uppercase before lowercase: "10-base" precedes
  // "2-late" because '1' is below '2', and "Z" precedes "a". The name whose first byte is above
  // 0x7F sorts after "~", since strcmp compares bytes as unsigned. ".config" and ".jar" are left
  // out as hidden, though nameHasSuffix accepts them.
  scratchDirectory scratch;
  const std::string& root = scratch.path();
  // Made out of name order, so that the directory's own order rarely
  // happens to be sorted.
  for (const char* name : {"b.config",     "a.jar",         "10-base.config",
                           "a.config",     "a.cfg",         "Z.config",
                           ".config",      ".#a.config",    ".hidden.jar",
                           "a.config.old", "A.CONFIG",      "config",
                           "B.jar",        ".jar",          "jar",
                           "xjar",         "a.jar.bak",     "A.JAR",
                           "b.jar",        "2-late.config", "\xc3\xa9.config",
                           "~.config"})
    writeFile(root + "/" + name, "");
  // A directory, a FIFO and a dangling link each carry a matching suffix and must still be left
  // out.
  ASSERT_EQ(0, mkdir((root + "/lib.jar").c_str(), 0700));
  ASSERT_EQ(0, mkfifo((root + "/pipe.config").c_str(), 0600));
  ASSERT_EQ(0, symlink("gone", (root + "/dangling.jar").c_str()));
  ASSERT_EQ(0, symlink("b.jar", (root + "/c-link.jar").c_str()));
  // A link to a directory is left out, while c-link.jar, a link to a file, is listed under its own
  // name.
  ASSERT_EQ(0, symlink("lib.jar", (root + "/d-link.jar").c_str()));

  struct suffixCase {
    const char* suffix;
    std::vector<std::string> expected;
  };
  const suffixCase cases[] = {
      {"config",
       {root + "/10-base.config", root + "/2-late.config", root + "/Z.config",
        root + "/a.config", root + "/b.config", root + "/~.config",
        root + "/\xc3\xa9.config"}},
      {"jar",
       {root + "/B.jar", root + "/a.jar", root + "/b.jar",
        root + "/c-link.jar"}},
      {"war", {}},
  };
  for (const suffixCase& c : cases) {
    SCOPED_TRACE(c.suffix);
    EXPECT_EQ(c.expected, listedAfterAnEntry(root, c.suffix));
  }
}

// The same file is reached through a link, a trailing "/" and "link/../real". Every form must
// yield the canonical path real/app.jar.
TEST(pathServices, addFilesGivesCanonicalPaths) {
  scratchDirectory scratch;
  ASSERT_EQ(0, mkdir((scratch / "real").c_str(), 0700));
  writeFile(scratch / "real/app.jar", "");
  ASSERT_EQ(0, symlink("real", (scratch / "link").c_str()));
  for (const std::string& directory :
       {scratch / "link", scratch / "real/", scratch / "link/../real"}) {
    SCOPED_TRACE(directory);
    EXPECT_EQ(std::vector<std::string>{scratch / "real/app.jar"},
              listedAfterAnEntry(directory, "jar"));
  }
}

TEST(pathServices, addFilesOfAnUnreadableDirectoryAddsNothing) {
  scratchDirectory scratch;
  writeFile(scratch / "a.jar", "");
  // A missing directory, a regular file and an empty path each add nothing, and the earlier entry
  // stays.
  for (const std::string& directory :
       {scratch / "missing", scratch / "a.jar", std::string()}) {
    SCOPED_TRACE(directory);
    EXPECT_EQ(std::vector<std::string>{}, listedAfterAnEntry(directory, "jar"));
  }
}
