// launcher-pack as its users run it: packing a jar into an executable that
// runs, showing the directives it carries, and refusing bad input without
// leaving a file behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/testSupport.h"
#include "tests/support/zipCrafting.h"
#include "tests/support/zipListing.h"
#include "util/pathText.h"

// Runs the launcher-pack program as a separate process and checks its exit status, its messages
// and the files it leaves. Jars come from fixtures, from the jar tool or from the crafting
// helpers; packed programs are then run directly or with plain java. Most tests go through pack(),
// which filters sanitizer-only lines so the expected text is the same in every build. Refusal
// tables go through expectRefusals(), which also checks that the output directory stays empty. The
// launcherPack fixture owns a scratch directory for each test. Its subclasses build merged or
// multi-release jars from that directory before each test runs.
extern char** environ;

namespace {

// Main class of the packApp fixture; the deflated and stored jars name it in their manifests, and
// packed programs are told to start it.
const char kMainClass[] = "packapp.PackApp";

// The offset of the central directory that the end record of `archive`
// (without a comment) names.
size_t centralDirectoryOffset(const std::string& archive) {
  // An end record with no comment is the last 22 bytes, so it starts 22 bytes before the end;
  // `archive` must be at least that long.
  const unsigned char* record =
      reinterpret_cast<const unsigned char*>(archive.data()) + archive.size() -
      22;
  // Bytes 16 to 19 of the end record hold the offset as a little-endian 32-bit value; for example
  // 0x10, 0x02, 0, 0 gives 0x0210 = 528. The top byte is widened to size_t first, so its shift by
  // 24 is done in size_t rather than int.
  return record[16] | record[17] << 8 | record[18] << 16 |
         (size_t)record[19] << 24;
}

// unzip tests every entry of `file` and reports neither an error nor a
// warning (such as extra bytes before the archive).
void expectUnzipFindsNoFault(const std::string& file) {
  // A status of 0 alone is not enough, because unzip can still report trouble in its output; hence
  // the checks on the error text and on "warning" below.
  runResult tested = runProgram({UNZIP_PROGRAM, "-t", file});
  EXPECT_EQ(0, tested.status) << tested.out << tested.err;
  EXPECT_EQ("", tested.err);
  EXPECT_NE(std::string::npos, tested.out.find("No errors detected"))
      << tested.out;
  EXPECT_EQ(std::string::npos, tested.out.find("warning")) << tested.out;
}

// Runs launcher-pack with `args`. The sanitizer build's launcher-unix is a
// dynamic program with the sanitizer runtimes: the lines that packing it
// adds (which systems it runs on, its C library warning) are taken out, so
// that the tests see what the static launcher gives.
runResult pack(const std::vector<std::string>& args) {
  std::vector<std::string> argv{LAUNCHER_PACK};
  argv.insert(argv.end(), args.begin(), args.end());
  // Filtering touches only the error text; the status and the standard output are returned
  // unchanged.
  runResult result = runProgram(argv);
  if (LAUNCHER_SANITIZED) {
    std::string kept;
    // rfind(prefix, 0) == 0 is a prefix test. Kept lines are written back with "\n", so a
    // non-empty result always ends in a line break.
    for (const std::string& line : textLines(result.err))
      if (line.rfind("launcher-pack: runs on ", 0) != 0 &&
          line.rfind("launcher-pack: warning: the packed program needs glibc",
                     0) != 0)
        kept += line + "\n";
    result.err = kept;
  }
  return result;
}

// What --show says of the systems a program packed with launcher-unix and
// no runtime runs on: the static launcher needs no C library. The
// sanitizer build's launcher-unix is a dynamic program, whose line (the C
// library version, the sanitizer runtimes) is taken from a program packed
// for it here.
std::string launcherNeeds() {
  // Computed once per process and reused by every test that compares --show output.
  static const std::string line = [] {
    std::string shown = "# runs on x86-64 Linux with any C library\n";
    // The static launcher's line is fixed, so nothing needs to be packed to learn it.
    if (!LAUNCHER_SANITIZED) return shown;
    scratchDirectory dir;
    const std::string jar = FIXTURE_DIR "/packApp.jar";
    pack({"-o", dir / "app", "--mainclass", kMainClass, jar});
    // Only standard output is scanned here, which pack() leaves unfiltered. If several "# runs on
    // " lines appear, the last one wins; if none appears, the default line stays.
    for (const std::string& text : textLines(pack({"--show", dir / "app"}).out))
      if (text.rfind("# runs on ", 0) == 0) shown = text + "\n";
    return shown;
  }();
  return line;
}

// One row of hostile input: the arguments after "-o OUT" and the one line
// launcher-pack must refuse them with.
struct hostileCase {
  // Shown through SCOPED_TRACE so that a failure names the row.
  const char* label;
  std::vector<std::string> args;
  // Expected error text without the "launcher-pack: " prefix and the final line break;
  // expectRefusals adds both.
  std::string message;
};

// Runs each row into a fresh output directory: status 1, the message, and
// nothing left in the directory.
void expectRefusals(const scratchDirectory& dir,
                    const std::vector<hostileCase>& cases) {
  // Every row reuses the same "out" path. The rmdir at the end only succeeds on an empty
  // directory, so a row that leaves a file makes the next row's mkdir assertion fail too.
  for (const hostileCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string outDir = dir / "out";
    // A failed ASSERT here returns from this helper only; the calling test goes on.
    ASSERT_EQ(0, mkdir(outDir.c_str(), 0755));
    std::vector<std::string> args{"-o", outDir + "/app"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    runResult result = pack(args);
    EXPECT_EQ(1, result.status);
    // The whole error text must match, so an extra warning or a second line also fails the row.
    EXPECT_EQ("launcher-pack: " + c.message + "\n", result.err);
    EXPECT_EQ("", result.out);
    // An empty listing shows that neither OUT nor any temporary beside it was left behind.
    EXPECT_EQ(std::vector<std::string>{}, directoryEntries(outDir));
    rmdir(outDir.c_str());
  }
}

// Fixture shared by most tests: a fresh scratch directory for each test, plus helpers that build
// jars and directories inside it.
class launcherPack : public ::testing::Test {
 protected:
  // A jar of the packApp fixture whose manifest names its main class,
  // deflated as the jar tool writes by default, or stored.
  std::string jarWithMainClass(const std::string& name, bool stored) {
    // The result is named `name` inside the scratch directory; callers pick distinct names when
    // they need more than one jar.
    std::string jar = dir / name;
    if (!stored) {
      // The fixture jar is copied first, because --update changes the file in place and the
      // fixture must stay untouched.
      writeFile(jar, readFile(FIXTURE_DIR "/packApp.jar"));
      runJar({"--update", "--file", jar, "--main-class", kMainClass}, "");
    } else {
      // Only PackApp.class is extracted. Creating the jar with "-C classes ." then adds directory
      // entries as well, which is why the stored jar counts 4 entries against 3.
      std::string classes = dir / (name + ".classes");
      mkdir(classes.c_str(), 0755);
      runJar({"--extract", "--file", FIXTURE_DIR "/packApp.jar",
              "packapp/PackApp.class"},
             classes);
      runJar({"--create", "--no-compress", "--file", jar, "--main-class",
              kMainClass, "-C", classes, "."},
             "");
    }
    return jar;
  }

  // Runs the jar tool with `cwd` as its working directory and asserts that it succeeded. A failure
  // stops only this helper, so the test then fails on the missing or stale jar.
  void runJar(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv{JAR_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    runOptions options;
    options.directory = cwd;
    runResult result = runProgram(argv, options);
    ASSERT_EQ(0, result.status) << result.err;
  }

  std::string makeDirectory(const std::string& name) {
    // mkdir's result is ignored, so naming a directory that already exists is harmless.
    std::string path = dir / name;
    mkdir(path.c_str(), 0755);
    return path;
  }

  // Joined with "/" by operator/ to build paths. It is declared in the base class, so it is
  // constructed before any member initializer of a subclass that uses it.
  scratchDirectory dir;
};

TEST_F(launcherPack, packedJarRunsItsManifestMainClass) {
  // Both manifest storage methods go through the same pack, run and show steps.
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored manifest" : "deflated manifest");
    // The jar tool adds directory entries to what it creates.
    const char* entries = stored ? "4 entries" : "3 entries";
    std::string jar = jarWithMainClass(stored ? "s.jar" : "d.jar", stored);
    std::string out = dir / (stored ? "stored-app" : "deflated-app");
    runResult packed =
        pack({"-o", out, "--vmparam", "-Dpack.greeting=hi", jar});
    ASSERT_EQ(0, packed.status) << packed.err;
    // A clean pack prints nothing at all, not even a warning.
    EXPECT_EQ("", packed.out + packed.err);

    struct stat status;
    ASSERT_EQ(0, stat(out.c_str(), &status));
    // Only the permission bits are compared; the file-type bits are masked off by 07777.
    EXPECT_EQ(0755, status.st_mode & 07777);
    // "two words" is one argument and must reach Java as one; the expected output shows each
    // argument separated by a single space.
    runResult run = runProgram({out, "one", "two words"});
    EXPECT_EQ(0, run.status) << run.out << run.err;
    EXPECT_EQ("PackApp ran greeting=hi one two words\n", run.out);

    // --show lists the directives in order, then a count of the archive's entries, then the line
    // about which systems the program runs on.
    runResult shown = pack({"--show", out});
    EXPECT_EQ(0, shown.status) << shown.err;
    EXPECT_EQ("mainclass packapp.PackApp\nvmparam -Dpack.greeting=hi\n# " +
                  std::string(entries) + " in the archive\n" + launcherNeeds(),
              shown.out);
  }
}

// A launcher image with debug information makes every program packed from
// it larger: packing says so in one line and goes on.
TEST_F(launcherPack, warnsOfALauncherThatCarriesDebugInformation) {
  std::string launcher = dir / "launcher";
  // 64 bytes of filler become the contents of a .debug_info section; the section's presence is
  // enough to set off the warning.
  writeFile(dir / "section", std::string(64, 'd'));
  runResult added =
      runProgram({"/usr/bin/objcopy", "--add-section",
                  ".debug_info=" + (dir / "section"), LAUNCHER_UNIX, launcher});
  ASSERT_EQ(0, added.status) << added.err;

  runResult packed = pack({"-o", dir / "app", "--launcher", launcher,
                           jarWithMainClass("app.jar", false)});
  // The warning is not fatal: the status is 0 and the program below still runs.
  EXPECT_EQ(0, packed.status);
  EXPECT_EQ("launcher-pack: warning: the launcher '" + launcher +
                "' carries debug information, which makes the packed "
                "program larger; pack a stripped launcher (built as "
                "Release)\n",
            packed.err);
  runResult run = runProgram({dir / "app"});
  EXPECT_EQ("PackApp ran greeting=null\n", run.out) << run.err;
}

TEST_F(launcherPack, archivePartIsTheJarsEntriesWithOffsetsFromTheFileStart) {
  // The jar already has a comment: only that is replaced.
  std::string plain = readFile(jarWithMainClass("plain.jar", false));
  // The last two bytes of the end record are the comment length, so two zero bytes mean the jar
  // tool wrote no comment.
  ASSERT_EQ(std::string(2, '\0'), plain.substr(plain.size() - 2));
  std::string jar = dir / "commented.jar";
  // The zero length is replaced by 5 and "older" is appended, which gives the jar a 5-byte comment
  // for the pack to replace.
  writeFile(jar, plain.substr(0, plain.size() - 2) +
                     std::string("\x05\x00", 2) + "older");
  std::string launcher = dir / "launcher";
  // A copy of the launcher is used so that its exact bytes can be read back and found at the start
  // of the output.
  writeFile(launcher, readFile(LAUNCHER_UNIX), 0755);

  runResult packed = pack({"-o", dir / "app", "--launcher", launcher,
                           "--mainclass", "other.Main", jar});
  ASSERT_EQ(0, packed.status) << packed.err;
  std::string out = readFile(dir / "app");
  std::string image = readFile(launcher);
  ASSERT_EQ(image, out.substr(0, image.size()));
  // The entries, up to the jar's central directory, are copied untouched.
  size_t directory = centralDirectoryOffset(plain);
  // After the launcher image, the output repeats the jar's bytes up to its central directory byte
  // for byte.
  EXPECT_EQ(plain.substr(0, directory), out.substr(image.size(), directory));

  // Another ZIP library reads the same entries and the directives, and
  // unzip finds nothing to complain about.
  zipListing original = listArchive(jar);
  zipListing result = listArchive(dir / "app");
  EXPECT_EQ("", result.error);
  EXPECT_EQ(original.names, result.names);
  EXPECT_EQ(original.contents, result.contents);
  // --mainclass replaces both the manifest's main class and the old comment "older"; nothing else
  // ends up in the comment.
  EXPECT_EQ("mainclass other.Main\n", result.comment);
  expectUnzipFindsNoFault(dir / "app");
}

TEST_F(launcherPack, showRoundTripsTheDirectives) {
  std::string jar = jarWithMainClass("app.jar", false);
  // Mixes a CRLF line end, a comment, a blank line and a missing final line break; --show must
  // give this text back as it was written.
  std::string fileText =
      "addparam first\r\n# a note\n\nexportenv\ncopyenv HOME";
  writeFile(dir / "directives", fileText);

  // "--vmparam=-Xss2m" checks the equals-sign form of the option, and "a b" checks that a space
  // stays inside one VM option.
  runResult packed =
      pack({"-o", dir / "app", "--mainclass", kMainClass, "--vmparam",
            "-Dpack.greeting=a b", "--vmparam=-Xss2m", "--directives",
            dir / "directives", jar});
  ASSERT_EQ(0, packed.status) << packed.err;

  runResult shown = pack({"--show", dir / "app"});
  EXPECT_EQ(0, shown.status);
  // The command-line directives come first in the order given, then the file's text, to which
  // --show adds one line break.
  EXPECT_EQ(std::string("mainclass packapp.PackApp\n") +
                "vmparam -Dpack.greeting=a b\nvmparam -Xss2m\n" + fileText +
                "\n# 3 entries in the archive\n" + launcherNeeds(),
            shown.out);
  // "addparam" follows the parameters of the command line.
  runResult run = runProgram({dir / "app", "given"});
  EXPECT_EQ("PackApp ran greeting=a b given first\n", run.out) << run.err;
}

TEST_F(launcherPack, mainClassOfTheDirectivesFileNeedsNoManifest) {
  // The fixture jar as built has a manifest without Main-Class.
  writeFile(dir / "directives", "mainclass packapp.PackApp\n");
  runResult packed =
      pack({"-o", dir / "app", "--directives", dir / "directives",
            std::string(FIXTURE_DIR) + "/packApp.jar"});
  ASSERT_EQ(0, packed.status) << packed.err;
  EXPECT_EQ(std::string("mainclass packapp.PackApp\n# 3 entries in the "
                        "archive\n") +
                launcherNeeds(),
            pack({"--show", dir / "app"}).out);
  EXPECT_EQ("PackApp ran greeting=null\n", runProgram({dir / "app"}).out);
}

TEST_F(launcherPack, includesResolveAgainstTheOutputDirectory) {
  std::string jar = jarWithMainClass("app.jar", false);
  std::string outDir = makeDirectory("bin");
  std::string sources = makeDirectory("sources");
  writeFile(sources + "/directives", "include extra.config\n");
  // Written beside OUT and not beside the directives file, so the include is only found when it is
  // resolved against the output's directory.
  writeFile(outDir + "/extra.config", "vmparam -Dpack.greeting=included\n");

  runResult packed = pack(
      {"-o", outDir + "/app", "--directives", sources + "/directives", jar});
  ASSERT_EQ(0, packed.status) << packed.err;
  // The greeting proves that the included file's vmparam reached the Java VM.
  EXPECT_EQ("PackApp ran greeting=included\n",
            runProgram({outDir + "/app"}).out);
}

TEST_F(launcherPack, refusesBadInputAndLeavesNothingBehind) {
  std::string jar = jarWithMainClass("app.jar", false);
  writeFile(dir / "notes.txt", "no archive here, just a few words\n");
  writeFile(dir / "bogus", "vmparam -Xmx1g\nbogus line\n");
  writeFile(dir / "include", "include extra.config\n");
  writeFile(dir / "extra.config", "vmparam -Da=1\n");
  // "vmparam -Dx=" is 12 bytes, plus 65507 and the line break gives 65520. Adding the manifest's
  // 26-byte "mainclass packapp.PackApp\n" gives 65546, just over the 65535-byte comment limit.
  writeFile(dir / "long", "vmparam -Dx=" + std::string(65507, 'x') + "\n");
  // The length 14 is passed explicitly so that the string keeps its embedded NUL and the "b\n"
  // after it.
  writeFile(dir / "nul", std::string("vmparam -Da\0b\n", 14));
  std::string packedLauncher = dir / "packed";
  // A program already packed from the jar, used below as a launcher to check that such a file is
  // refused.
  ASSERT_EQ(0, pack({"-o", packedLauncher, jar}).status);

  const std::vector<hostileCase> cases = {
      {"not an archive",
       {dir / "notes.txt"},
       "'" + dir / "notes.txt" +
           "' is not a ZIP archive: no end record ends the file"},
      {"missing jar",
       {dir / "missing.jar"},
       "Unable to open '" + dir / "missing.jar" + "'"},
      {"library not an archive",
       {jar, dir / "notes.txt"},
       "'" + dir / "notes.txt" +
           "' is not a ZIP archive: no end record ends the file"},
      {"unknown directive",
       {"--directives", dir / "bogus", jar},
       "directives file '" + dir / "bogus" +
           "', line 2: Unrecognized directive 'bogus'"},
      {"include beside the directives file, not beside OUT",
       {"--directives", dir / "include", jar},
       "directives file '" + dir / "include" + "', line 1: Unable to open '" +
           dir / "out/extra.config" + "'"},
      {"directives too long",
       {"--directives", dir / "long", jar},
       // The manifest's "mainclass" line (26 bytes) counts too.
       "the directives take 65546 bytes, more than the 65535 that an archive "
       "comment holds"},
      {"NUL in the directives",
       {"--directives", dir / "nul", jar},
       "directives file '" + dir / "nul" +
           "', line 1 holds the control byte \\x00, which no directive may "
           "hold"},
      {"launcher already packed",
       {"--launcher", packedLauncher, jar},
       "launcher '" + packedLauncher +
           "' already carries an archive; name the bare launcher program"},
      {"no main class",
       {FIXTURE_DIR "/packApp.jar"},
       "no main class: give --mainclass, a \"mainclass\" line in the "
       "directives file or a Main-Class in the manifest of '" FIXTURE_DIR
       "/packApp.jar'"},
  };
  expectRefusals(dir, cases);
}

// 54 bytes: 23 for the version line, 29 for the Main-Class line and 2 for the blank line that ends
// the manifest. This length enters the exact limit worked out below.
const char kPlainManifest[] =
    "Manifest-Version: 1.0\r\nMain-Class: packapp.PackApp\r\n\r\n";

TEST_F(launcherPack, refusesZipBombsBeforeInflatingThem) {
  std::string app = jarWithMainClass("app.jar", false);
  // As found in the wild: 200 entries of some 39 KB that unpack to 4 GB,
  // each entry's data running on into the next one's.
  std::string bomb = dir / "bomb.jar";
  // 200 entries of 20 << 20 bytes, that is 20 MiB each, which adds up to 4000 MiB of declared
  // content.
  writeFile(bomb, craftOverlappingBomb(200, 20 << 20));
  std::string shared = dir / "shared.jar";
  // 500 central directory entries that all name one local header holding 1 MiB of line breaks.
  writeFile(shared, craftSharedEntryArchive("META-INF/services/a.Service",
                                            std::string(1 << 20, '\n'), 500));
  std::string big = dir / "big.jar";
  // Three 1 MiB entries of zeros plus the manifest, so the content adds up to 3 MiB and 54 bytes.
  writeFile(big, craftZerosArchive(
                     3, 1 << 20,
                     craftedEntry{"META-INF/MANIFEST.MF", kPlainManifest}));
  std::string huge = dir / "huge.jar";
  // The huge.bin entry holds "small" but carries the value 1 << 50, which the row labels below
  // call a petabyte.
  writeFile(huge, craftZip({{"META-INF/MANIFEST.MF", kPlainManifest},
                            {"huge.bin", "small", true, (uint64_t)1 << 50}}));
  std::string claims = dir / "claims.jar";
  writeFile(claims, craftZip({{"META-INF/services/a.Service", "b.Provider\n",
                               true, (uint64_t)1 << 40}}));
  // 18446744073709551615 is 2^64 − 1, the largest 64-bit value, which in effect turns the limit
  // off.
  const std::string noLimit = "--max-inflated-size=18446744073709551615";
  // Builds the overlap message for a jar and the names of its two clashing entries.
  auto overlap = [](const std::string& jar, const std::string& first,
                    const std::string& second) {
    return "'" + jar + "' is not a readable ZIP archive: entries '" + first +
           "' and '" + second + "' overlap (a possible zip bomb)";
  };
  expectRefusals(
      dir,
      {
          {"entries overlapping into one deflate block",
           {"--mainclass", "a.B", bomb},
           overlap(bomb, "bomb/0", "bomb/1")},
          {"the same bomb as a library",
           {app, bomb},
           overlap(bomb, "bomb/0", "bomb/1")},
          {"a library's provider file named 500 times, one local header",
           {app, shared},
           overlap(shared, "META-INF/services/a.Service",
                   "META-INF/services/a.Service")},
          {"more than the limit, counted over all jars",
           {app, big, "--max-inflated-size", "2M"},
           "'" + big +
               "': with entry 'zeros/1' the jars hold more than 2 MiB of "
               "content uncompressed, the limit (see --max-inflated-size)"},
          {"one entry that declares a petabyte",
           {huge},
           "'" + huge +
               "': with entry 'huge.bin' the jars hold more than 8 GiB of "
               "content uncompressed, the limit (see --max-inflated-size)"},
          // Without a limit, inflating still ends where the data does.
          {"one entry that declares more than it holds, no limit",
           {noLimit, huge},
           "'" + huge +
               "' is not a readable ZIP archive: entry 'huge.bin' holds "
               "damaged deflate data"},
          {"a provider file that claims a terabyte, no limit",
           {noLimit, app, claims},
           "'" + claims +
               "' is not a readable ZIP archive: entry "
               "'META-INF/services/a.Service' is implausibly large"},
      });

  // At the limit exactly, the jar packs; a byte less, it does not.
  uint64_t content = (3 << 20) + strlen(kPlainManifest);
  runResult packed = pack({"-o", dir / "fits", "--max-inflated-size",
                           std::to_string(content), big});
  EXPECT_EQ(0, packed.status) << packed.err;
  // A pack right at the limit must also give an archive that unzip accepts.
  expectUnzipFindsNoFault(dir / "fits");
  runResult over = pack({"-o", dir / "over", "--max-inflated-size",
                         std::to_string(content - 1), big});
  // One byte below the limit, the refusal comes at zeros/2, the last entry, and the limit is
  // written in bytes because it is not a whole number of MiB.
  EXPECT_EQ("launcher-pack: '" + big +
                "': with entry 'zeros/2' the jars hold more than " +
                std::to_string(content - 1) +
                " bytes of content uncompressed, the limit (see "
                "--max-inflated-size)\n",
            over.err);
}

TEST_F(launcherPack, refusesManifestsAndDirectivesThatWouldNotReachJavaWhole) {
  std::string app = jarWithMainClass("app.jar", false);
  // Pairs the given manifest text with a class entry whose bytes are never loaded, since every
  // case here is refused before anything runs.
  auto jarWithManifest = [&](const std::string& name,
                             const std::string& manifest) {
    std::string jar = dir / name;
    writeFile(jar, craftZip({{"META-INF/MANIFEST.MF", manifest, true},
                             {"packapp/PackApp.class", "not loaded", false}}));
    return jar;
  };
  std::string nul =
      jarWithManifest("nul.jar", std::string("Main-Class: packapp.Pack\0App\r\n"
                                             "X-After: kept\r\n\r\n",
                                             44));
  std::string escape =
      jarWithManifest("escape.jar", "Main-Class: packapp.PackApp\x1b[8m\n");
  std::string longLine =
      jarWithManifest("long.jar", "Main-Class: packapp.PackApp\r\nX-Note: " +
                                      std::string(600, 'n') + "\r\n\r\n");
  std::string unended =
      jarWithManifest("unended.jar", "Manifest-Version: 1.0\nMain-Class: a.B");
  std::string continued =
      jarWithManifest("continued.jar", " Main-Class: a.B\n");
  // The dot in the attribute name X.Y is not one of the characters allowed in a name.
  std::string badName =
      jarWithManifest("name.jar", "Main-Class: a.B\nX.Y: z\n");
  writeFile(dir / "escape.directives", "vmparam -Da=1\nvmparam -Db=\x1b]0;x\n");
  writeFile(dir / "large.directives", std::string(1 << 20, '#'));
  // Shared beginning of the error text for manifests that Java could not read as they stand.
  const std::string unreadable = "Java cannot read the manifest of '";
  expectRefusals(
      dir,
      {
          // The main class would end the directives after it.
          {"a NUL in the manifest's Main-Class",
           {nul},
           "the Main-Class in the manifest of '" + nul +
               "' holds a control byte: 'packapp.Pack\\x00App'"},
          {"an escape sequence in the manifest's Main-Class",
           {escape},
           "the Main-Class in the manifest of '" + escape +
               "' holds a control byte: 'packapp.PackApp\\x1B[8m'"},
          {"a NUL in --mainclass",
           {"--mainclass", std::string("a.\x7f"), app},
           "the main class 'a.\\x7F' holds a control byte"},
          {"a tab in a VM option",
           {"--vmparam", "-Da=\tb", app},
           "the VM option '-Da=\\x09b' holds a control byte"},
          {"an escape sequence in the directives file",
           {"--directives", dir / "escape.directives", app},
           "directives file '" + dir / "escape.directives" +
               "', line 2 holds the control byte \\x1B, which no directive "
               "may hold"},
          {"a directives file larger than any comment",
           {"--directives", dir / "large.directives", app},
           "directives file '" + dir / "large.directives" +
               "' takes 1048576 bytes, more than the 65535 that an archive "
               "comment holds"},
          // Each of these would make the packed program fail to load its
          // main class: Java refuses the jar on the class path.
          {"a manifest line over 512 bytes, main class given",
           {"--mainclass", "packapp.PackApp", longLine},
           unreadable + longLine +
               "' as it is: line 2 is 610 bytes long with its line break, "
               "more than the 512 that Java reads"},
          {"a manifest whose last line lacks its line break",
           {unended},
           unreadable + unended +
               "' as it is: line 2 does not end in a line break, so Java "
               "ignores it"},
          {"a manifest that begins with a continuation line",
           {continued},
           unreadable + continued +
               "' as it is: line 1 begins with a space, which continues an "
               "attribute, but no attribute comes before it"},
          {"a manifest attribute name Java refuses",
           {badName},
           unreadable + badName +
               "' as it is: line 2 names the attribute 'X.Y', but names are "
               "1 to 70 letters, digits, '-' or '_'"},
      });
}

TEST_F(launcherPack, failedWriteRemovesItsTemporaryAndKeepsTheOldOutput) {
  std::string jar = jarWithMainClass("app.jar", false);
  std::string outDir = makeDirectory("out");
  writeFile(outDir + "/app", "previous");
  // A directive that makes the pack fail after OUT's name has been checked, so the old file's
  // survival can be tested.
  writeFile(dir / "bogus", "bogus\n");
  runResult refused =
      pack({"-o", outDir + "/app", "--directives", dir / "bogus", jar});
  EXPECT_EQ(1, refused.status);
  // A refused pack leaves the existing OUT unchanged.
  EXPECT_EQ("previous", readFile(outDir + "/app"));

  // A directory in OUT's place fails only at the final rename, after the
  // whole file has been written beside it.
  std::string blocked = makeDirectory("out/blocked");
  // The file inside makes the directory non-empty, so renaming a file over it cannot succeed.
  writeFile(blocked + "/keep", "");
  runResult failed = pack({"-o", blocked, jar});
  EXPECT_EQ(1, failed.status);
  // Only the start of the message is fixed; the system's reason that follows it may vary.
  EXPECT_EQ(0u, failed.err.find("launcher-pack: Unable to create '" + blocked +
                                "': "))
      << failed.err;
  // Only the old app and the blocking directory remain, so the temporary written beside OUT was
  // removed after the rename failed.
  EXPECT_EQ((std::vector<std::string>{"app", "blocked"}),
            directoryEntries(outDir));

  runResult noDirectory = pack({"-o", dir / "none/app", jar});
  EXPECT_EQ(1, noDirectory.status);
  // With OUT's directory missing, the failure comes when the temporary is created, and the message
  // names that directory.
  EXPECT_EQ("launcher-pack: Unable to create a file in '" + dir / "none" +
                "': No such file or directory\n",
            noDirectory.err);
}

// Starts launcher-pack with `args` in the background, every signal handled
// the default way and none blocked, its output thrown away.
pid_t startPack(const std::vector<std::string>& args) {
  std::vector<std::string> argv{LAUNCHER_PACK};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  // posix_spawn takes non-const char pointers, so they point into argv's own strings; argv
  // outlives the spawn below.
  for (std::string& arg : argv) pointers.push_back(&arg[0]);
  pointers.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Default actions for every signal and an empty signal mask keep the test runner's own ignored
  // or blocked signals from reaching the child, so the signals sent later act on it.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Descriptors 1 and 2 go to /dev/null, so nobody has to read the child's output while it runs.
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // A spawn failure is reported as -1, which the caller's ASSERT_GT catches.
  if (posix_spawn(&pid, LAUNCHER_PACK, &files, &attributes, pointers.data(),
                  environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

TEST_F(launcherPack, interruptedPackingLeavesNothingBehind) {
  // 4 GiB of zeros to inflate and check, in 4 MB: packing takes long
  // enough to be caught at it.
  std::string jar = dir / "zeros.jar";
  // One entry of 4 << 30 bytes of zeros; packing inflates and checks all of it, which gives time
  // to catch the process in the middle of its work.
  writeFile(jar, craftZerosArchive(
                     1, (uint64_t)4 << 30,
                     craftedEntry{"META-INF/MANIFEST.MF", kPlainManifest}));
  std::string outDir = makeDirectory("out");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // OUT is reset before each signal, so the checks below always compare with a fresh "previous".
    writeFile(outDir + "/app", "previous");
    pid_t pid = startPack({"-o", outDir + "/app", jar});
    ASSERT_GT(pid, 0);
    // Its new file beside the output appears once writing starts; stopped
    // while that file is there, it is in the middle of packing.
    int status = 0;
    bool ended = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    // Polls every 5 ms until a second directory entry (the temporary) appears, the child exits, or
    // five minutes pass. Reaping with WNOHANG keeps an early exit from going unnoticed.
    while (directoryEntries(outDir).size() < 2 && !ended &&
           std::chrono::steady_clock::now() < deadline) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
      // Stopping the child first keeps it from finishing or renaming between the listing below and
      // the signal.
      kill(pid, SIGSTOP);
      ASSERT_EQ(pid, waitpid(pid, &status, WUNTRACED));
      ASSERT_TRUE(WIFSTOPPED(status)) << "packing ended before it was caught";
      std::vector<std::string> writing = directoryEntries(outDir);
      ASSERT_EQ(2u, writing.size()) << "packing ended before it was caught";
      // The temporary's name begins with "." followed by OUT's base name and a further dot.
      EXPECT_EQ(0u, writing[0].find(".app.")) << writing[0];
      // A signal sent to a stopped process stays pending and is delivered once SIGCONT resumes it;
      // the child must then clean up and end from that same signal.
      kill(pid, signal);
      kill(pid, SIGCONT);
      ASSERT_EQ(pid, waitpid(pid, &status, 0));
    }
    // Ending by the signal, and not by exit, is required. A child reaped in the polling loop that
    // exited normally fails here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(signal, WTERMSIG(status));
    EXPECT_EQ(std::vector<std::string>{"app"}, directoryEntries(outDir));
    EXPECT_EQ("previous", readFile(outDir + "/app"));
  }
}

TEST_F(launcherPack, showRefusesFilesWithoutDirectives) {
  std::string jar = jarWithMainClass("app.jar", false);
  writeFile(dir / "program", readFile(LAUNCHER_UNIX));
  struct showCase {
    std::string file;
    std::string message;
  };
  const showCase cases[] = {
      {dir / "program", "no archive comment ends it"},
      {jar, "its archive comment is empty"},
  };
  for (const showCase& c : cases) {
    runResult result = pack({"--show", c.file});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("launcher-pack: '" + c.file +
                  "' carries no directives: " + c.message + "\n",
              result.err);
    EXPECT_EQ("", result.out);
  }
}

TEST_F(launcherPack, refusesAnOutputThatIsAlsoAnInput) {
  std::string jar = jarWithMainClass("app.jar", false);
  std::string library = dir / "lib.jar";
  writeFile(library, readFile(FIXTURE_DIR "/packApp.jar"));
  std::string launcher = dir / "launcher";
  writeFile(launcher, readFile(LAUNCHER_UNIX), 0755);
  writeFile(dir / "directives", "vmparam -Da=1\n");
  struct outputCase {
    std::string output;  // also named as an input, perhaps otherwise
    std::vector<std::string> args;
    std::string input;  // as the message names it
  };
  const outputCase cases[] = {
      {jar, {jar}, jar},
      {dir.path() + "/./lib.jar", {jar, library}, library},
      {launcher, {"--launcher", launcher, jar}, launcher},
      {dir / "directives",
       {"--directives", dir / "directives", jar},
       dir / "directives"},
  };
  for (const outputCase& c : cases) {
    SCOPED_TRACE(c.output);
    std::string before = readFile(c.output);
    std::vector<std::string> args{"-o", c.output};
    args.insert(args.end(), c.args.begin(), c.args.end());
    runResult result = pack(args);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("launcher-pack: the output '" + c.output +
                  "' is also an input ('" + c.input + "')\n",
              result.err);
    // The output that is also an input is left exactly as it was.
    EXPECT_EQ(before, readFile(c.output));
  }
}

// An application (mergeapp) and its library (mergelib), two jars built from
// the mergeApp fixture: both provide the Greeter service and hold
// shared.txt; the library is multi-release and carries signature files.
class launcherPackMerge : public launcherPack {
 protected:
  // Builds both jars before every test. appJar and libJar are initialized when the fixture is
  // constructed, before SetUp runs.
  void SetUp() override {
    std::string classes = makeDirectory("classes");
    // The fixture jar holds both packages; they are moved apart below so each jar gets one of
    // them.
    runJar({"--extract", "--file", FIXTURE_DIR "/mergeApp.jar"}, classes);
    std::string app = makeDirectory("app"), lib = makeDirectory("lib");
    makeDirectory("app/META-INF");
    makeDirectory("app/META-INF/services");
    makeDirectory("lib/META-INF");
    makeDirectory("lib/META-INF/services");
    rename((classes + "/mergeapp").c_str(), (app + "/mergeapp").c_str());
    rename((classes + "/mergelib").c_str(), (lib + "/mergelib").c_str());
    writeFile(app + "/META-INF/services/mergelib.Greeter",
              "mergeapp.AppGreeter\n");
    writeFile(app + "/shared.txt", "application\n");
    // The library's provider file has a comment line, CRLF line ends, a trailing comment, leading
    // spaces and a provider the application already lists, so merging must parse it and not copy
    // it.
    writeFile(lib + "/META-INF/services/mergelib.Greeter",
              "# providers of the library\r\n"
              "mergelib.LibraryGreeter # its own\r\n"
              "  mergeapp.AppGreeter\r\n");
    writeFile(lib + "/shared.txt", "library\n");
    // Two signature files, which merging drops and reports as "(2 files)".
    writeFile(lib + "/META-INF/LIB.SF", "Signature-Version: 1.0\n");
    writeFile(lib + "/META-INF/LIB.RSA", "not really a signature block");
    writeFile(dir / "lib.mf", "Multi-Release: true\n");
    runJar({"--create", "--file", appJar, "--main-class", "mergeapp.MergeApp",
            "-C", app, "."},
           "");
    runJar({"--create", "--file", libJar, "--manifest", dir / "lib.mf", "-C",
            lib, "."},
           "");
  }

  const std::string appJar = dir / "app.jar";
  const std::string libJar = dir / "lib.jar";
};

TEST_F(launcherPackMerge, applicationAndLibraryRunFromOneFile) {
  // The application comes first, so its main class and its entries take precedence over the
  // library's.
  runResult packed = pack({"-o", dir / "merged", appJar, libJar});
  ASSERT_EQ(0, packed.status) << packed.err;
  EXPECT_EQ(
      "launcher-pack: left out the signature of 'lib.jar' (2 files): "
      "merging invalidates it\n",
      packed.err);

  runResult run = runProgram({dir / "merged"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(
      "MergeApp: library class found; greeters [application, library]; "
      "shared.txt of the application\n",
      run.out);

  zipListing merged = listArchive(dir / "merged");
  ASSERT_EQ("", merged.error);
  // The merged provider list has the application's providers first, the duplicate only once, and
  // no comments or CRs.
  EXPECT_EQ("mergeapp.AppGreeter\nmergelib.LibraryGreeter\n",
            merged.content("META-INF/services/mergelib.Greeter"));
  // Both jars hold shared.txt; the copy kept is the application's, which comes first.
  EXPECT_EQ("application\n", merged.content("shared.txt"));
  EXPECT_EQ("<absent>", merged.content("META-INF/LIB.SF"));
  EXPECT_EQ("<absent>", merged.content("META-INF/LIB.RSA"));
  std::string manifest = merged.content("META-INF/MANIFEST.MF");
  // The manifests are merged: the application's Main-Class and the library's Multi-Release both
  // remain, with CRLF line ends.
  EXPECT_NE(std::string::npos,
            manifest.find("Main-Class: mergeapp.MergeApp\r\n"))
      << manifest;
  EXPECT_NE(std::string::npos, manifest.find("Multi-Release: true\r\n"))
      << manifest;
  // Every name once, directories included; the application's entries
  // first, in its own order.
  std::set<std::string> names(merged.names.begin(), merged.names.end());
  // A set as large as the list shows that no name occurs twice.
  EXPECT_EQ(names.size(), merged.names.size());
  // The merged archive begins with exactly the application's entries, in the application's order.
  EXPECT_EQ(listArchive(appJar).names,
            std::vector<std::string>(
                merged.names.begin(),
                merged.names.begin() + listArchive(appJar).names.size()));
  EXPECT_NE(0u, names.count("mergelib/Library.class"));
  expectUnzipFindsNoFault(dir / "merged");

  runResult shown = pack({"--show", dir / "merged"});
  // The count shown must match the real number of entries in the merged archive.
  EXPECT_EQ("mainclass mergeapp.MergeApp\n# " +
                std::to_string(merged.names.size()) +
                " entries in the archive\n" + launcherNeeds(),
            shown.out);
}

// A manifest's Class-Path makes Java read jars beside the program: those
// packed into it are left out of it (by a relative or absolute path, or a
// file URL, the application itself too), those that are not stay with a
// warning naming them, or go with --drop-class-path.
TEST_F(launcherPackMerge, classPathEntriesOfPackedJarsAreLeftOut) {
  makeDirectory("extra");
  writeFile(dir / "extra/other.jar", readFile(libJar));
  // Lists a packed jar by a relative name, a copy that is not packed, a packed jar by its absolute
  // path, a missing jar, and the application itself as a file: URL.
  writeFile(dir / "cp.mf", "Class-Path: lib.jar extra/other.jar " + libJar +
                               " /nonexistent/d.jar file:" + appJar + "\n");
  // The Class-Path is added to the application's existing manifest with the jar tool.
  runJar({"--update", "--file", appJar, "--manifest", dir / "cp.mf"}, "");
  const std::string packedNote =
      "launcher-pack: left out of the manifest's Class-Path what is packed "
      "into the program: lib.jar, " +
      libJar + ", file:" + appJar + "\n";
  struct packCase {
    const char* label;
    std::vector<std::string> options;
    // Notes that follow the signature line which every case prints.
    std::string notes;          // after the signature's
    std::string classPathLine;  // "" for none
  } cases[] = {
      {"the others kept",
       {},
       packedNote +
           "launcher-pack: warning: the manifest's Class-Path names what is "
           "not packed, which the program will read from the machine it runs "
           "on (a relative name from beside the program): extra/other.jar, "
           "/nonexistent/d.jar (pack them as libraries, or leave them out "
           "with --drop-class-path)\n",
       "Class-Path: extra/other.jar /nonexistent/d.jar\r\n"},
      {"the others dropped",
       {"--drop-class-path"},
       packedNote +
           "launcher-pack: left out of the manifest's Class-Path what is not "
           "packed (--drop-class-path): extra/other.jar, /nonexistent/d.jar\n",
       ""},
  };
  for (const packCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = {"-o", dir / "merged"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(appJar);
    args.push_back(libJar);
    runResult packed = pack(args);
    ASSERT_EQ(0, packed.status) << packed.err;
    EXPECT_EQ(
        "launcher-pack: left out the signature of 'lib.jar' (2 files): "
        "merging invalidates it\n" +
            c.notes,
        packed.err);

    std::string manifest =
        listArchive(dir / "merged").content("META-INF/MANIFEST.MF");
    size_t line = manifest.find("Class-Path:");
    // Takes the Class-Path line including its line break, or "" when the manifest has none.
    EXPECT_EQ(c.classPathLine,
              line == std::string::npos
                  ? ""
                  : manifest.substr(line, manifest.find('\n', line) + 1 - line))
        << manifest;
    EXPECT_NE(std::string::npos,
              manifest.find("Main-Class: mergeapp.MergeApp\r\n"));
    // With or without the remaining Class-Path entries, the program still runs from the packed
    // classes alone.
    runResult run = runProgram({dir / "merged"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(
        "MergeApp: library class found; greeters [application, library]; "
        "shared.txt of the application\n",
        run.out);
  }
}

TEST_F(launcherPackMerge, sameInputsGiveTheSameBytes) {
  ASSERT_EQ(0, pack({"-o", dir / "first", appJar, libJar}).status);
  // Past the two-second steps of ZIP times, so that a time of packing
  // written anywhere would show.
  sleep(2);
  ASSERT_EQ(0, pack({"-o", dir / "second", appJar, libJar}).status);
  // EXPECT_TRUE on the comparison keeps a mismatch from printing both whole files.
  EXPECT_TRUE(readFile(dir / "first") == readFile(dir / "second"));
}

TEST_F(launcherPackMerge, packedProgramRepacksAsItsArchive) {
  // A packed program given as the application is read like the jar it
  // holds: its launcher image is replaced, not carried along.
  ASSERT_EQ(0, pack({"-o", dir / "merged", appJar, libJar}).status);
  runResult repacked =
      pack({"-o", dir / "again", "--vmparam", "-Da=1", dir / "merged"});
  ASSERT_EQ(0, repacked.status) << repacked.err;
  // The repacked program's launcher image and archive are the same as before; it is larger only by
  // the 14-byte vmparam line in its comment.
  EXPECT_EQ(
      readFile(dir / "merged").size() + std::string("vmparam -Da=1\n").size(),
      readFile(dir / "again").size());
  EXPECT_EQ(listArchive(dir / "merged").contents,
            listArchive(dir / "again").contents);
  EXPECT_EQ(0, runProgram({dir / "again"}).status);
}

// Which class the packed program loads where jars hold versions of one
// class name (META-INF/versions/N/ of multi-release jars): always what
// `java -cp app.jar:lib.jar` loads, on each runtime. The shadow fixtures
// give the class files: the application's Main and Hello, the library's
// Hello and the application's versioned Hello.
class launcherPackVersions : public launcherPack {
 protected:
  // Returns the shadow/Hello.class bytes of the fixture jar with the given base name.
  std::string classOf(const char* fixture) {
    return listArchive(std::string(FIXTURE_DIR "/") + fixture + ".jar")
        .content("shadow/Hello.class");
  }

  // Members read from the fixture jars when the fixture is constructed, before each test of this
  // class.
  const std::string main =
      listArchive(FIXTURE_DIR "/shadowApp.jar").content("shadow/Main.class");
  const std::string appHello = classOf("shadowApp");
  const std::string libHello = classOf("shadowLib");
  const std::string versionedHello = classOf("shadowVersioned");
};

const char kVersionedManifest[] =
    "Manifest-Version: 1.0\r\nMulti-Release: true\r\n\r\n";

TEST_F(launcherPackVersions, packedProgramLoadsWhatTheClassPathLoads) {
  const std::string hello = "shadow/Hello.class";
  auto versioned = [&](int version) {
    return "META-INF/versions/" + std::to_string(version) + "/" + hello;
  };
  const std::string app = "the application's Hello";
  const std::string lib = "the library's Hello";
  const std::string appVersioned = "the application's versioned Hello";
  // Builds the note for one versioned library entry that is left out because an earlier jar
  // already provides its class.
  auto leftOut = [](const std::string& name) {
    return "launcher-pack: left out 1 versioned entry of 'lib.jar' (first '" +
           name + "') whose class or resource an earlier jar provides\n";
  };
  struct versionCase {
    const char* label;
    std::vector<craftedEntry> app;  // besides shadow/Main.class
    std::vector<craftedEntry> lib;
    // Expected output of shadow.Main on the runtime of JAVA_PROGRAM and on the runtime at
    // kJava25Home.
    std::string onJava17, onJava25;
    std::string notes;
  };
  const versionCase cases[] = {
      {"a library's versioned copy of an application class",
       {{hello, appHello}},
       {{"META-INF/MANIFEST.MF", kVersionedManifest},
        {versioned(11), libHello}},
       app,
       app,
       leftOut(versioned(11))},
      {"the application's versioned class, the library's plain one",
       {{"META-INF/MANIFEST.MF", kVersionedManifest},
        {versioned(11), versionedHello}},
       {{hello, libHello}},
       appVersioned,
       appVersioned,
       ""},
      {"a library version above the application's",
       {{"META-INF/MANIFEST.MF", kVersionedManifest},
        {versioned(11), versionedHello}},
       {{"META-INF/MANIFEST.MF", kVersionedManifest},
        {versioned(17), libHello}},
       appVersioned,
       appVersioned,
       leftOut(versioned(17))},
      // Below the application's version the library's class is the one
      // Java 17 finds first on the class path: it stays.
      {"a library version below the application's",
       {{"META-INF/MANIFEST.MF", kVersionedManifest},
        {versioned(21), versionedHello}},
       {{"META-INF/MANIFEST.MF", kVersionedManifest}, {versioned(9), libHello}},
       lib,
       appVersioned,
       ""},
      // Java reads no versions of a jar that is not multi-release; merged
      // with one that is, they would count.
      {"versions of a jar that is not multi-release",
       {{hello, appHello}, {versioned(11), versionedHello}},
       {{"META-INF/MANIFEST.MF", kVersionedManifest},
        {"shadow/lib.txt", "a resource"}},
       app,
       app,
       "launcher-pack: left out 1 entry under META-INF/versions/ of "
       "'app.jar' (first '" +
           versioned(11) +
           "'): it is not multi-release, "
           "so Java reads no versions from it\n"},
  };
  for (const versionCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<craftedEntry> appEntries = c.app;
    // shadow.Main goes first in every application jar; each case only adds the Hello variants and
    // manifests.
    appEntries.insert(appEntries.begin(), {"shadow/Main.class", main});
    writeFile(dir / "app.jar", craftZip(appEntries));
    writeFile(dir / "lib.jar", craftZip(c.lib));
    runResult packed = pack({"-o", dir / "packed", "--mainclass", "shadow.Main",
                             dir / "app.jar", dir / "lib.jar"});
    ASSERT_EQ(0, packed.status) << packed.err;
    EXPECT_EQ(c.notes, packed.err);

    struct runtimeCase {
      std::string home;
      std::string expected;
    };
    const runtimeCase runtimes[] = {{javaHomeOf(JAVA_PROGRAM), c.onJava17},
                                    {kJava25Home, c.onJava25}};
    for (const runtimeCase& runtime : runtimes) {
      SCOPED_TRACE(runtime.home);
      std::string java = runtime.home + "/bin/java";
      // A runtime that is not available is skipped, not failed.
      if (!hasRuntime(runtime.home, "shadowing")) continue;
      runResult classPath = runProgram(
          {java, "-cp", dir / "app.jar:" + dir / "lib.jar", "shadow.Main"});
      EXPECT_EQ(runtime.expected + "\n", classPath.out) << classPath.err;
      runOptions options;
      // JAVA_HOME picks the runtime that the packed program starts.
      options.environment = {"JAVA_HOME=" + runtime.home};
      runResult run = runProgram({dir / "packed"}, options);
      EXPECT_EQ(runtime.expected + "\n", run.out) << run.err;
    }
  }
}

// The launcher copies a test runs: launcher-unix, and launcher-mac with the
// Java VM's own allocations left out of the sanitizer build's leak check
// (its inflaters' zlib buffers among them: the VM exits without freeing).
struct launcherCase {
  const char* name;
  const char* program;
};
const launcherCase kLaunchers[] = {{"launcher-unix", LAUNCHER_UNIX},
                                   {"launcher-mac", LAUNCHER_MAC}};

// Options for running a packed program. In the sanitizer build they keep the Java VM's allocations
// out of the leak check; otherwise they are the defaults.
runOptions launcherOptions(const scratchDirectory& dir) {
  runOptions options;
  if (LAUNCHER_SANITIZED) leaveTheJavaVmOutOfTheLeakCheck(dir.path(), &options);
  return options;
}

TEST_F(launcherPack, jarOfSeventyThousandEntriesRunsFromOneFile) {
  // More entries than the 16-bit count holds: the jar has ZIP64 end
  // records, which Java finds only at offsets counted from the file's start.
  const int count = 70000;
  std::string jar = dir / "many.jar";
  // The fixture's program writes the jar with `count` entries; it is built this way and not by the
  // crafting helpers.
  runResult generated = runProgram(
      {JAVA_PROGRAM, "-cp", std::string(FIXTURE_DIR) + "/manyEntriesApp.jar",
       "many.ManyEntries", "--generate", jar, std::to_string(count)});
  ASSERT_EQ(0, generated.status) << generated.err;
  const std::string expected =
      "ManyEntries ran, /data/69999.txt: entry 69999\n";

  for (const launcherCase& launcher : kLaunchers) {
    SCOPED_TRACE(launcher.name);
    std::string out = dir / launcher.name;
    runResult packed = pack({"-o", out, "--launcher", launcher.program, jar});
    ASSERT_EQ(0, packed.status) << packed.err;
    runResult run =
        runProgram({out, std::to_string(count)}, launcherOptions(dir));
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(expected, run.out);
    runResult plain = runProgram(
        {JAVA_PROGRAM, "-cp", out, "many.ManyEntries", std::to_string(count)});
    EXPECT_EQ(expected, plain.out) << plain.err;
    expectUnzipFindsNoFault(out);
  }
  zipListing listing = listArchive(dir / "launcher-unix");
  EXPECT_EQ("", listing.error);
  // The 70000 data entries plus the manifest and the main class make 70002.
  EXPECT_EQ((size_t)count + 2, listing.names.size());  // manifest, class
  EXPECT_EQ(std::string("mainclass many.ManyEntries\n# 70002 entries in the "
                        "archive\n") +
                launcherNeeds(),
            pack({"--show", dir / "launcher-unix"}).out);
}

// A plain TEST: nothing is packed here, so no scratch directory is needed.
TEST(launcherPackCommandLine, answersHelpVersionAndMistakes) {
  runResult help = pack({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(0u, help.out.find("Usage: launcher-pack -o OUT [--launcher FILE]"));

  runResult version = pack({"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ(0u, version.out.find("launcher-pack "));
  // "launcher-pack " is 14 characters, so index 14 is the first character of the version, which
  // must be a digit.
  EXPECT_TRUE(isdigit((unsigned char)version.out[14])) << version.out;

  runResult mistake = pack({"--outptu", "x", "a.jar"});
  // A usage mistake exits with 2, unlike a refused input, which exits with 1.
  EXPECT_EQ(2, mistake.status);
  EXPECT_EQ(
      "launcher-pack: unknown option '--outptu' (see launcher-pack "
      "--help)\n",
      mistake.err);
}

}  // namespace
