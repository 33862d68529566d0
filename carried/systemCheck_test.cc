#include "carried/systemCheck.h"

#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <string>

#include "archive/loaderSearch.h"
#include "tests/support/testSupport.h"
#include "util/pathText.h"

// The C library is read where the program loader finds it: this system's
// is the one these tests run on; an older root's is its own (2.31, which
// defined no new symbol version: programs need at most 2.30 of it); a root
// without one has none, and a C library of another architecture is none.
TEST(findSystemGlibc, readsTheCLibraryWhereTheLoaderFindsIt) {
  systemGlibc here = findSystemGlibc("", kOwnArchitecture);
  EXPECT_EQ(gnu_get_libc_version(), here.release);
  EXPECT_FALSE(here.defines.empty());
  EXPECT_GE(0, compareDottedNumbers(here.defines, here.release));
  EXPECT_EQ("", findSystemGlibc("", "aarch64").path);
  scratchDirectory empty;
  EXPECT_EQ("", findSystemGlibc(empty.path(), kOwnArchitecture).path);
  std::string bullseye = debianRoot("bullseye", "bullseye");
  if (bullseye.empty()) GTEST_SKIP() << "no Debian 11 root";
  systemGlibc old = findSystemGlibc(bullseye, kOwnArchitecture);
  EXPECT_EQ(0u, old.path.find(bullseye + "/"));
  EXPECT_EQ("2.31", old.release);
  EXPECT_EQ("2.30", old.defines);
}

// Each need this system fails, checked in order, with the message that a
// launch with no installed runtime to fall back on ends with.
TEST(findSystemShortfall, tellsWhatThisSystemLacks) {
  std::string here = gnu_get_libc_version();
  systemNeeds fits;
  fits.architecture = kOwnArchitecture;
  fits.interpreter = "/lib64/ld-linux-x86-64.so.2";
  fits.glibc = "2.17";
  if (!fileExists(fits.interpreter)) GTEST_SKIP() << "no x86-64 loader here";
  struct needCase {
    const char* label;
    std::string architecture, glibc, interpreter;
    systemShortfall::kind what;
    std::string message;
  };
  const std::string install = ". Install Java 17 or later, or ask for a build ";
  const needCase cases[] = {
      {"fits", kOwnArchitecture, "2.17", fits.interpreter,
       systemShortfall::none, ""},
      {"the system's own version", kOwnArchitecture, here, fits.interpreter,
       systemShortfall::none, ""},
      {"no C library needed", kOwnArchitecture, "", "", systemShortfall::none,
       ""},
      {"a newer C library", kOwnArchitecture, "2.99", fits.interpreter,
       systemShortfall::glibc,
       "This program's Java runtime needs glibc 2.99 or later; this system "
       "has " +
           here + install + "for older systems."},
      {"another architecture", "aarch64", "2.17", "/lib/ld-linux-aarch64.so.1",
       systemShortfall::architecture,
       std::string("This program's Java runtime is built for aarch64; this "
                   "system runs ") +
           kOwnArchitecture + install + "for this system."},
      {"a loader that is not here", kOwnArchitecture, "2.17",
       "/lib64/ld-linux-nowhere.so.2", systemShortfall::interpreter,
       "This program's Java runtime needs the program loader "
       "/lib64/ld-linux-nowhere.so.2, which this system lacks" +
           install + "for this system."},
      // A directory is no loader, even where a link leads to one.
      {"a loader that is a directory", kOwnArchitecture, "2.17", "/lib64",
       systemShortfall::interpreter,
       "This program's Java runtime needs the program loader /lib64, which "
       "this system lacks" +
           install + "for this system."},
  };
  javaVersionRange wanted;
  wanted.min = 17;
  for (const needCase& c : cases) {
    SCOPED_TRACE(c.label);
    systemNeeds needs;
    needs.architecture = c.architecture;
    needs.glibc = c.glibc;
    needs.interpreter = c.interpreter;
    systemShortfall found = findSystemShortfall(needs, kOwnArchitecture, "");
    EXPECT_EQ(c.what, found.what);
    if (c.what != systemShortfall::none) {
      EXPECT_EQ(c.message, systemShortfallMessage(found, wanted));
    }
  }
}

// The libraries every launch of the runtime loads are looked for where the
// program loader looks, LD_LIBRARY_PATH first; one that is missing, or
// lacks a symbol version the runtime needs of it, is named.
TEST(findSystemShortfall, looksForTheLibrariesEveryLaunchLoads) {
  std::vector<std::string> directories =
      loaderSearchDirectories("", kOwnArchitecture, "");
  elfDependencies zlib;
  std::string zlibPath =
      findSystemLibrary("", directories, "libz.so.1", kOwnArchitecture, &zlib);
  if (zlibPath.empty()) GTEST_SKIP() << "no libz.so.1 here";
  // zlib under a name that only LD_LIBRARY_PATH leads to.
  scratchDirectory dir;
  writeFile(dir / "libonlyhere.so.1", readFile(zlibPath));
  struct libraryCase {
    const char* label;
    startLibrary library;
    std::string libraryPath;
    std::string message;  // "" when nothing is lacking
  };
  const std::string install = ". Install Java 17 or later, or ";
  const libraryCase cases[] = {
      {"there", {"libz.so.1", {"ZLIB_1.2.0"}}, "", ""},
      {"missing",
       {"libonlyhere.so.1", {}},
       "",
       "This program's Java runtime needs libonlyhere.so.1, which this "
       "system lacks" +
           install + "the package that provides libonlyhere.so.1."},
      {"on LD_LIBRARY_PATH",
       {"libonlyhere.so.1", {"ZLIB_1.2.0"}},
       "/nowhere:" + dir.path(),
       ""},
      {"without the version",
       {"libz.so.1", {"ZLIB_1.2.0", "ZLIB_9.9"}},
       "",
       "This program's Java runtime needs ZLIB_9.9 of libz.so.1; this "
       "system's " +
           zlibPath + " lacks it" + install + "a newer libz.so.1."},
  };
  javaVersionRange wanted;
  wanted.min = 17;
  for (const libraryCase& c : cases) {
    SCOPED_TRACE(c.label);
    systemNeeds needs;
    needs.architecture = kOwnArchitecture;
    needs.startLibraries = {c.library};
    systemShortfall found =
        findSystemShortfall(needs, kOwnArchitecture, c.libraryPath);
    if (c.message.empty()) {
      EXPECT_EQ(systemShortfall::none, found.what) << found.detail;
    } else {
      EXPECT_EQ(systemShortfall::library, found.what);
      EXPECT_EQ(c.message, systemShortfallMessage(found, wanted));
    }
  }
}
