#include "pack/systemLibraries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive/elfDependencies.h"
#include "tests/support/testSupport.h"

namespace {

// The build's JDK's launcher library: a small ELF library that needs
// libz.so.1 and the C library, with "$ORIGIN" as its run path.
std::string jliLibrary() { return javaHomeOf(JAVA_PROGRAM) + "/lib/libjli.so"; }

}  // namespace

TEST(isSystemOwnedLibrary, leavesTheCLibraryDisplayAndSoundToTheSystem) {
  struct {
    const char* soname;
    bool owned;
  } cases[] = {
      {"libc.so.6", true},
      {"ld-linux-x86-64.so.2", true},
      {"ld-linux-aarch64.so.1", true},
      {"libm.so.6", true},
      {"libpthread.so.0", true},
      {"libresolv.so.2", true},
      {"libnss_files.so.2", true},
      {"libX11.so.6", true},
      {"libXrender.so.1", true},
      {"libxcb-shm.so.0", true},
      {"libGL.so.1", true},
      {"libGLX.so.0", true},
      {"libEGL.so.1", true},
      {"libwayland-client.so.0", true},
      {"libasound.so.2", true},
      {"libpulse.so.0", true},
      {"libz.so.1", false},
      {"libstdc++.so.6", false},
      {"libfreetype.so.6", false},
      {"libmagic.so.1", false},
      {"libcups.so.2", false},
      {"libcrypt.so.1", false},
      {"libxml2.so.2", false},
      {"liblcms2.so.2", false},
  };
  // SCOPED_TRACE puts the soname into any failure message, so the failing row can be told apart
  // within the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soname);
    EXPECT_EQ(c.owned, isSystemOwnedLibrary(c.soname));
  }
}

TEST(findLibraryToCarry, searchesRunPathsThenTheStandardDirectories) {
  elfDependencies jli;
  ASSERT_TRUE(readElfDependencies(jliLibrary(), &jli));
  // With no run paths and "/" as origin, the search falls through to the loader's configuration
  // and the standard directories. The result is the packing machine's own zlib, which the "no run
  // path" row expects.
  std::string system = findLibraryToCarry("libz.so.1", jli.machine, {}, "/");
  ASSERT_NE("", system) << "the build needs zlib";
  // A position of 0 for "/" checks that the path found is absolute.
  EXPECT_EQ(0u, system.find("/")) << system;

  // dir/sub holds a real zlib of the same machine as libjli and a non-ELF file under a soname. Run
  // paths through "$ORIGIN/sub" can then find one and must pass over the other.
  scratchDirectory dir;
  mkdir((dir / "sub").c_str(), 0700);
  writeFile(dir / "sub/libz.so.1", readFile(system));
  writeFile(dir / "sub/libnone.so.1", "not an ELF file");
  // The origin of every case is dir.path(), so "$ORIGIN/sub" and "${ORIGIN}/sub" both lead to
  // dir/sub. "/nonexistent" comes first to show that a directory that is not there is skipped.
  struct {
    const char* name;
    std::string soname;
    std::string machine;
    std::vector<std::string> runPaths;
    std::string expected;
  } cases[] = {
      {"run path with $ORIGIN first",
       "libz.so.1",
       jli.machine,
       {"/nonexistent", "$ORIGIN/sub"},
       dir / "sub/libz.so.1"},
      {"${ORIGIN} too",
       "libz.so.1",
       jli.machine,
       {"${ORIGIN}/sub"},
       dir / "sub/libz.so.1"},
      {"no run path", "libz.so.1", jli.machine, {}, system},
      {"another machine's is passed over",
       "libz.so.1",
       "s390x",
       {"$ORIGIN/sub"},
       ""},
      {"no ELF file is passed over",
       "libnone.so.1",
       jli.machine,
       {"$ORIGIN/sub"},
       ""},
      {"missing", "libnowhere.so.7", jli.machine, {"$ORIGIN/sub"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string found =
        findLibraryToCarry(c.soname, c.machine, c.runPaths, dir.path());
    // The system's zlib may be returned as a link or by another route to the same file. That row
    // therefore checks that the path is readable and compares canonical paths. Every other row
    // expects the exact string, "" for none.
    if (c.expected == system && !system.empty()) {
      EXPECT_EQ(0, access(found.c_str(), R_OK)) << found;
      EXPECT_EQ(canonicalPath(system), canonicalPath(found));
    } else {
      EXPECT_EQ(c.expected, found);
    }
  }
}

// An image holding the JDK's libjli.so: libz.so.1 is copied into its lib/
// under that name, with its record and its package's copyright; the C
// library is not.
TEST(carrySystemLibraries, copiesWhatTheImageNeedsWithItsRecord) {
  scratchDirectory image;
  mkdir((image / "lib").c_str(), 0700);
  // In lib/, libjli's "$ORIGIN" run path leads to lib/, where the copy goes, so no note is
  // expected.
  writeFile(image / "lib/libjli.so", readFile(jliLibrary()));
  std::vector<std::string> notes;
  std::vector<carriedLibrary> carried =
      carrySystemLibraries(image.path(), &notes);
  // The streamed notes[0] is evaluated only when the expectation fails, that is, only when notes
  // is not empty.
  EXPECT_TRUE(notes.empty()) << notes[0];
  // Exactly one library is carried: libz.so.1. The C library is owned by the system and is left
  // out.
  ASSERT_EQ(1u, carried.size());
  EXPECT_EQ("libz.so.1", carried[0].soname);
  EXPECT_EQ(readFile(carried[0].source), readFile(image / "lib/libz.so.1"));
  // The recorded size is the byte count of the source file, which is also what was copied.
  EXPECT_EQ(readFile(carried[0].source).size(), carried[0].size);
  EXPECT_EQ((std::vector<std::string>{"libjli.so", "libz.so.1"}),
            directoryEntries(image / "lib"));
  std::vector<carriedLibrary> recorded =
      parseCarriedLibraries(readFile(image / kCarriedLibrariesEntry));
  ASSERT_EQ(1u, recorded.size());
  EXPECT_EQ(carried[0].size, recorded[0].size);
  EXPECT_EQ(carried[0].package, recorded[0].package);
  if (carried[0].package.empty()) {
    printf(
        "[ SKIPPED  ] the licence: no package manager names zlib's "
        "package\n");
    return;
  }
  EXPECT_EQ(
      readFile("/usr/share/doc/" + carried[0].package + "/copyright"),
      readFile(image / kCarriedLegalDirectory + "/" + carried[0].package));
}

// A file whose run path leads elsewhere than lib/ would not find the
// copy: packing says so, naming it.
TEST(carrySystemLibraries, notesARunPathThatMissesLib) {
  scratchDirectory image;
  mkdir((image / "other").c_str(), 0700);
  // Under other/, libjli's "$ORIGIN" means other/. The copy still goes into lib/, and one note
  // names the file and the library.
  writeFile(image / "other/libjli.so", readFile(jliLibrary()));
  std::vector<std::string> notes;
  std::vector<carriedLibrary> carried =
      carrySystemLibraries(image.path(), &notes);
  ASSERT_EQ(1u, carried.size());
  EXPECT_TRUE(fileExists(image / "lib/libz.so.1"));
  ASSERT_EQ(1u, notes.size());
  EXPECT_EQ(
      "runtime: other/libjli.so looks for libz.so.1 in its run path "
      "($ORIGIN...), not in lib/ where it is carried: it may not be found "
      "there",
      notes[0]);
}

// The record has one line per library: soname, size in bytes, and package, with "-" for unknown.
// Lines of another shape, or with a size that is not a number, are skipped, so only 2 of the 4
// lines read back. 2200000 bytes show as "2.2 MB" and 121000 bytes as "121 kB".
TEST(carriedLibraries, recordReadsBackAndDescribesEachLibrary) {
  std::vector<carriedLibrary> libraries(2);
  libraries[0].soname = "libfreetype.so.6";
  libraries[0].size = 2200000;
  libraries[0].package = "libfreetype6";
  libraries[1].soname = "libz.so.1";
  libraries[1].size = 121000;
  std::string text = formatCarriedLibraries(libraries);
  EXPECT_EQ("libfreetype.so.6 2200000 libfreetype6\nlibz.so.1 121000 -\n",
            text);
  std::vector<carriedLibrary> read =
      parseCarriedLibraries(text + "a line of a later kind\nlibx.so 12x -\n");
  ASSERT_EQ(2u, read.size());
  EXPECT_EQ("libz.so.1", read[1].soname);
  EXPECT_EQ("", read[1].package);
  EXPECT_EQ(2200000u, read[0].size);
  EXPECT_EQ(
      "libfreetype.so.6, 2.2 MB, from libfreetype6 (licence: "
      "legal/system-libraries/libfreetype6)",
      describeCarriedLibrary(read[0], true));
  EXPECT_EQ("libfreetype.so.6, 2.2 MB, from libfreetype6",
            describeCarriedLibrary(read[0], false));
  EXPECT_EQ("libz.so.1, 121 kB, package unknown",
            describeCarriedLibrary(read[1], true));
}
