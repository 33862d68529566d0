// End-to-end tests of programs that carry their own Java runtime: a
// fixture that needs java.sql (its JDBC driver found as a service
// provider) and locale data, packed with a runtime that launcher-pack
// links from a real JDK, run where no Java is visible: in a private mount
// namespace with an empty file system over /usr/lib/jvm, no java on PATH
// and no JAVA_HOME. Tests that cannot make such a namespace are skipped.
//
// Linking takes tens of seconds, so the linked runtimes are kept in a
// cache of launcher-pack's that the tests of this build share (under the
// build tree); a lock keeps two tests from linking the same one at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "carried/runtimeRegion.h"
#include "tests/support/testSupport.h"
#include "util/pathText.h"
#include "util/privateDirectory.h"
#include "util/programCacheSweep.h"
#include "util/userDatabase.h"

namespace {

const std::string kLinkCache = FIXTURE_DIR "/../runtimeLinks";

// The Java 17 home of the build's own JDK.
std::string java17Home() { return javaHomeOf(JAVA_PROGRAM); }

// Runs launcher-pack with `args`, its cache of linked runtimes the shared
// one of these tests.
runResult pack(const std::vector<std::string>& args) {
  mkdir(kLinkCache.c_str(), 0700);
  int lock =
      open((kLinkCache + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  EXPECT_LE(0, lock);
  EXPECT_EQ(0, flock(lock, LOCK_EX));
  runOptions options;
  options.environment = {"XDG_CACHE_HOME=" + kLinkCache};
  options.timeoutSeconds = 900;
  std::vector<std::string> argv = {LAUNCHER_PACK};
  argv.insert(argv.end(), args.begin(), args.end());
  runResult result = runProgram(argv, options);
  close(lock);
  return result;
}

// A packed program carrying a runtime, in a scratch directory with an
// empty cache directory, a home and a PATH of its own.
class carriedApp {
 public:
  // Packs the fixture with `launcher` and a runtime linked from `jdk`,
  // with the options `more`, to run `mainClass`.
  carriedApp(const std::string& launcher, const std::string& jdk,
             const std::vector<std::string>& more = {},
             const std::string& mainClass = "runtimeApp.Main")
      : exe(dir / "app"), cache(dir / "cache") {
    for (const char* sub : {"cache", "home", "bin", "services",
                            "services/META-INF", "services/META-INF/services"})
      mkdir((dir / sub).c_str(), 0700);
    // The driver is found only through its service entry. The entry's
    // time is fixed, so that every test's jar is the same and jdeps scans
    // it once (launcher-pack keeps the module list by the jars' content).
    writeFile(dir / "services/META-INF/services/java.sql.Driver",
              "runtimeApp.FixtureDriver\n");
    writeFile(dir / "app.jar", readFile(FIXTURE_DIR "/runtimeApp.jar"));
    runResult added = runProgram(
        {JAR_PROGRAM, "--update", "--file", dir / "app.jar",
         "--date=2024-01-01T00:00:00Z", "-C", dir / "services", "META-INF"});
    EXPECT_EQ(0, added.status) << added.err;
    std::vector<std::string> args = {
        "-o",          exe,       "--launcher", launcher,
        "--mainclass", mainClass, "--runtime",  jdk};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(dir / "app.jar");
    packed = pack(args);
    this->launcher = launcher;
  }

  // Runs the program's `script` (a shell command line; $0 is the program,
  // $1 the cache directory) where no Java is visible. The output says
  // "Java visible" where Java could be seen all the same.
  runResult runHidden(const std::string& script,
                      const std::vector<std::string>& args = {}) {
    runOptions options;
    options.environment = {"PATH=" + dir / "bin", "HOME=" + dir / "home",
                           "XDG_CACHE_HOME=" + cache};
    options.unset = {"JAVA_HOME"};
    options.timeoutSeconds = 300;
    if (LAUNCHER_SANITIZED && launcher == LAUNCHER_MAC)
      leaveTheJavaVmOutOfTheLeakCheck(dir.path(), &options);
    std::vector<std::string> argv = {
        "/usr/bin/unshare",
        "-m",
        "/bin/sh",
        "-c",
        "/bin/mount -t tmpfs none /usr/lib/jvm || exit 99\n"
        "for java in /usr/lib/jvm/*/bin/java /usr/bin/java; do\n"
        "  [ -x \"$java\" ] && echo \"Java visible: $java\"\n"
        "done\n" +
            script,
        exe,
        cache};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, options);
  }

  // The program's directory in the cache: the only entry there.
  std::string programCache() const {
    std::vector<std::string> names = directoryEntries(cache);
    return names.size() == 1 ? cache + "/" + names[0] : "";
  }

  // The extracted runtimes (and temporary directories) in it.
  std::vector<std::string> runtimes() const {
    std::vector<std::string> found;
    for (const std::string& name : directoryEntries(programCache()))
      if (name.rfind("runtime-", 0) == 0) found.push_back(name);
    return found;
  }

  scratchDirectory dir;
  const std::string exe;
  const std::string cache;
  std::string launcher;
  runResult packed;
};

// What the fixture prints when it runs on the runtime at `home`.
std::string fixtureOutput(const std::string& home) {
  return "driver runtimeApp.FixtureDriver\nday Dienstag\nhome " + home + "\n";
}

}  // namespace

// The packed program runs with no Java on the machine, through both
// launchers, with runtimes linked from Java 17 (jmods) and Java 25 (its own
// run-time image); the first launch extracts the runtime, later ones use
// it as it lies.
TEST(carriedRuntime, runsWhereNoJavaIsVisible) {
  if (!canUnshareMounts())
    GTEST_SKIP() << "cannot make a private mount namespace";
  struct runtimeCase {
    const char* name;
    std::string jdk;
    int version;
    const char* launcher;
  } cases[] = {
      {"Java 17, launcher-unix", java17Home(), 17, LAUNCHER_UNIX},
      {"Java 17, launcher-mac", java17Home(), 17, LAUNCHER_MAC},
      {"Java 25, launcher-unix", kJava25Home, 25, LAUNCHER_UNIX},
      {"Java 25, launcher-mac", kJava25Home, 25, LAUNCHER_MAC},
  };
  for (const runtimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!hasRuntime(c.jdk, c.name) || !fileExists(c.jdk + "/bin/jlink"))
      continue;
    carriedApp app(c.launcher, c.jdk);
    ASSERT_EQ(0, app.packed.status) << app.packed.err;
    std::string version = "Java " + std::to_string(c.version);
    EXPECT_TRUE(contains(app.packed.err, "launcher-pack: runtime: " + version))
        << app.packed.err;
    runResult shown = pack({"--show", app.exe});
    EXPECT_TRUE(contains(shown.out, "# carries a Java runtime: " + version))
        << shown.out;
    for (const char* module : {"java.sql", "jdk.localedata", "jdk.zipfs"})
      EXPECT_TRUE(contains(shown.out, module)) << module << " in " << shown.out;

    runResult first = app.runHidden("exec \"$0\" +DEBUG");
    ASSERT_EQ(0, first.status) << first.out << first.err;
    std::vector<std::string> runtimes = app.runtimes();
    ASSERT_EQ(1u, runtimes.size());
    std::string home = app.programCache() + "/" + runtimes[0];
    EXPECT_FALSE(contains(first.out, "Java visible")) << first.out;
    EXPECT_TRUE(contains(first.out, "java runtime " + home + "/bin/java (" +
                                        std::to_string(c.version) +
                                        "): inside the program\n"))
        << first.out;
    EXPECT_TRUE(contains(
        first.out, "runtime inside the program: " + home + " (extracted)\n"))
        << first.out;
    EXPECT_TRUE(contains(first.out, fixtureOutput(home))) << first.out;

    runResult later = app.runHidden("exec \"$0\" +DEBUG");
    ASSERT_EQ(0, later.status) << later.out << later.err;
    EXPECT_TRUE(contains(
        later.out, "runtime inside the program: " + home + " (in place)\n"))
        << later.out;
    EXPECT_TRUE(contains(later.out, fixtureOutput(home))) << later.out;
  }
}

// A JDK that another user could change is someone else's code:
// launcher-pack would run its tools and ship its files. It refuses to link
// from one, naming what others could change, before it runs any of them;
// with --allow-untrusted-jdk it warns and packs. The JDK here is a copy of
// the build's JDK 17 whose entries lead to the real one's (the real one
// is never changed), at a fixed place, so that its linked runtime is
// reused from the tests' cache.
TEST(carriedRuntime, aJdkThatOthersCouldChangeIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  const std::string home = kLinkCache + "-untrusted-jdk";
  runProgram({"/bin/rm", "-rf", home});
  ASSERT_EQ(0, mkdir(home.c_str(), 0755));
  for (const std::string& name : directoryEntries(java17Home())) {
    if (name == "release") continue;
    ASSERT_EQ(0, symlink((java17Home() + "/" + name).c_str(),
                         (home + "/" + name).c_str()));
  }
  writeFile(home + "/release", readFile(java17Home() + "/release"));
  // launcher-pack names it by its canonical path.
  const std::string shown = canonicalPath(home);
  const std::string changeable =
      "the JDK '" + shown + "' can be changed by other users: ";
  const std::string consequence =
      ". Its tools would run as you and its files would go into the program";
  struct scenario {
    const char* name;
    std::function<void()> change, undo;
    std::string found;
  } scenarios[] = {
      {"its directory writable by all", [&] { chmod(home.c_str(), 0777); },
       [&] { chmod(home.c_str(), 0755); },
       "'" + shown + "' is writable by other users"},
      {"a file of another user",
       [&] { chown((home + "/release").c_str(), 4242, 4242); },
       [&] { chown((home + "/release").c_str(), 0, 0); },
       "'" + shown + "/release' belongs to user 4242"},
      {"another user's link",
       [&] { lchown((home + "/bin").c_str(), 4242, 4242); },
       [&] { lchown((home + "/bin").c_str(), 0, 0); },
       "'" + shown + "/bin' is a symbolic link of user 4242"},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    s.change();
    carriedApp refused(LAUNCHER_UNIX, home);
    EXPECT_EQ(1, refused.packed.status);
    EXPECT_EQ("launcher-pack: --runtime: " + changeable + s.found +
                  consequence +
                  ". Make it yours or root's and writable by nobody else "
                  "(chmod -R go-w), or pack all the same with "
                  "--allow-untrusted-jdk\n",
              refused.packed.err);
    EXPECT_FALSE(fileExists(refused.exe));
    s.undo();
  }

  scenarios[0].change();
  carriedApp allowed(LAUNCHER_UNIX, home, {"--allow-untrusted-jdk"});
  scenarios[0].undo();
  ASSERT_EQ(0, allowed.packed.status) << allowed.packed.err;
  EXPECT_TRUE(
      contains(allowed.packed.err, "launcher-pack: warning: " + changeable +
                                       scenarios[0].found + consequence +
                                       " (--allow-untrusted-jdk)\n"))
      << allowed.packed.err;
  if (canUnshareMounts()) {
    runResult run = allowed.runHidden("exec \"$0\"");
    EXPECT_EQ(0, run.status) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "driver runtimeApp.FixtureDriver\n"))
        << run.out;
  }
  runProgram({"/bin/rm", "-rf", home});
}

// Re-packing reuses the linked runtime and gives the same bytes; a packed
// program can be packed again keeping its runtime, or without it.
TEST(carriedRuntime, packingAgainReusesTheLinkedRuntime) {
  carriedApp app(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, app.packed.status) << app.packed.err;
  std::string again = app.dir / "again";
  runResult second =
      pack({"-o", again, "--launcher", LAUNCHER_UNIX, "--mainclass",
            "runtimeApp.Main", "--runtime", java17Home(), app.dir / "app.jar"});
  ASSERT_EQ(0, second.status) << second.err;
  EXPECT_TRUE(contains(second.err,
                       "launcher-pack: runtime: reused the one linked before"))
      << second.err;
  EXPECT_EQ(readFile(app.exe), readFile(again));

  // What --show says of the runtime: its line, then one for each system
  // library carried with it.
  auto runtimeLines = [](const std::string& shown) {
    std::string lines;
    for (const std::string& line : textLines(shown))
      if (line.rfind("# carries ", 0) == 0) lines += line + "\n";
    return lines;
  };
  std::string runtimeLine = runtimeLines(pack({"--show", app.exe}).out);
  ASSERT_EQ(0u, runtimeLine.find("# carries a Java runtime: Java 17"))
      << runtimeLine;
  std::string kept = app.dir / "kept";
  runResult keeping =
      pack({"-o", kept, "--launcher", LAUNCHER_UNIX, "--mainclass",
            "runtimeApp.Main", "--runtime", "keep", app.exe});
  ASSERT_EQ(0, keeping.status) << keeping.err;
  EXPECT_EQ(runtimeLine, runtimeLines(pack({"--show", kept}).out));

  std::string without = app.dir / "without";
  runResult leaving = pack({"-o", without, "--launcher", LAUNCHER_UNIX,
                            "--mainclass", "runtimeApp.Main", app.exe});
  ASSERT_EQ(0, leaving.status) << leaving.err;
  EXPECT_TRUE(
      contains(leaving.err, "carries a Java runtime, which is left out"))
      << leaving.err;
  EXPECT_FALSE(
      contains(pack({"--show", without}).out, "carries a Java runtime"));
  // What Java and ZIP tools see is the application's archive alone.
  runResult listed = runProgram({UNZIP_PROGRAM, "-t", app.exe});
  EXPECT_EQ(0, listed.status) << listed.out;
  EXPECT_TRUE(contains(listed.out, "No errors detected")) << listed.out;
}

// Two first launches at once each succeed, and only one runtime stays.
TEST(carriedRuntime, concurrentFirstLaunchesBothSucceed) {
  if (!canUnshareMounts())
    GTEST_SKIP() << "cannot make a private mount namespace";
  carriedApp app(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, app.packed.status) << app.packed.err;
  std::string one = app.dir / "one.out", two = app.dir / "two.out";
  runResult both = app.runHidden(
      "\"$0\" >\"$2\" 2>&1 & first=$!\n"
      "\"$0\" >\"$3\" 2>&1 & second=$!\n"
      "wait $first; echo \"first $?\"\n"
      "wait $second; echo \"second $?\"\n",
      {one, two});
  EXPECT_TRUE(contains(both.out, "first 0\nsecond 0\n"))
      << both.out << both.err;
  std::vector<std::string> runtimes = app.runtimes();
  ASSERT_EQ(1u, runtimes.size());
  std::string home = app.programCache() + "/" + runtimes[0];
  EXPECT_EQ(fixtureOutput(home), readFile(one));
  EXPECT_EQ(fixtureOutput(home), readFile(two));
}

// A file of the extraction deleted: the next launch finds it and extracts
// the runtime again.
TEST(carriedRuntime, aDamagedExtractionIsRedone) {
  if (!canUnshareMounts())
    GTEST_SKIP() << "cannot make a private mount namespace";
  carriedApp app(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, app.packed.status) << app.packed.err;
  ASSERT_EQ(0, app.runHidden("exec \"$0\"").status);
  ASSERT_EQ(1u, app.runtimes().size());
  std::string home = app.programCache() + "/" + app.runtimes()[0];
  ASSERT_EQ(0, unlink((home + "/lib/modules").c_str()));

  runResult again = app.runHidden("exec \"$0\" +DEBUG");
  ASSERT_EQ(0, again.status) << again.out << again.err;
  EXPECT_TRUE(contains(again.out,
                       "runtime inside the program: " + home +
                           " (extracted again ('lib/modules' is missing))\n"))
      << again.out;
  EXPECT_TRUE(contains(again.out, fixtureOutput(home))) << again.out;
}

namespace {

// The region of `entries`, whose chunks lie in `chunkData` (from offset 64
// of the region), with a header and an index that pass their checks.
std::string craftRegion(const std::vector<runtimeEntry>& entries,
                        const std::string& chunkData) {
  std::string index = createRuntimeIndex(entries);
  runtimeRegion region;
  region.version = 17;
  region.indexOffset = runtimeFormat::kHeaderLength + chunkData.size();
  region.indexLength = (uint32_t)index.size();
  region.indexCrc = (uint32_t)crc32(
      0, reinterpret_cast<const Bytef*>(index.data()), (uInt)index.size());
  region.key = runtimeIndexKey(index);
  region.length = region.indexOffset + index.size();
  region.entryCount = (uint32_t)entries.size();
  region.chunkSize = 1u << 20;
  return createRuntimeHeader(region) + chunkData + index;
}

runtimeEntry craftedFile(const std::string& name, uint64_t size,
                         std::vector<runtimeChunk> chunks) {
  runtimeEntry entry;
  entry.name = name;
  entry.size = size;
  entry.chunks = std::move(chunks);
  return entry;
}

}  // namespace

// A program whose runtime index was crafted (a size that wrapped the
// chunk count, entries sharing their compressed data, so that a small
// file declares any size) is refused before anything is extracted, by the
// launcher and by launcher-pack --show and --runtime keep, which ended by
// an uncaught exception.
TEST(carriedRuntime, aCraftedRuntimeIndexIsRefusedWhole) {
  // One MiB of zeros, deflated.
  std::string zeros(1 << 20, '\0');
  uLongf deflatedLength = compressBound((uLong)zeros.size());
  std::string deflated(deflatedLength, '\0');
  z_stream stream = {};
  ASSERT_EQ(Z_OK,
            deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY));
  stream.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
  stream.avail_in = (uInt)zeros.size();
  stream.next_out = reinterpret_cast<Bytef*>(&deflated[0]);
  stream.avail_out = (uInt)deflated.size();
  ASSERT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
  deflated.resize(stream.total_out);
  deflateEnd(&stream);
  runtimeChunk chunk = {
      64, (uint32_t)deflated.size(),
      (uint32_t)crc32(0, reinterpret_cast<const Bytef*>(zeros.data()),
                      (uInt)zeros.size())};
  struct craftedCase {
    const char* name;
    std::string region;
    std::string damage;
  } cases[] = {
      {"a size that wraps the chunk count",
       craftRegion({craftedFile("release", UINT64_MAX, {})}, ""),
       "its index gives 'release' a wrong chunk count"},
      {"two files sharing one chunk",
       craftRegion({craftedFile("a", 1 << 20, {chunk}),
                    craftedFile("b", 1 << 20, {chunk})},
                   deflated),
       "its index places data of 'b' over data listed before it"},
  };
  for (const craftedCase& c : cases) {
    SCOPED_TRACE(c.name);
    scratchDirectory dir;
    std::string image = dir / "image", exe = dir / "app";
    writeFile(image, readFile(LAUNCHER_UNIX) + c.region, 0755);
    packExecutable(image, FIXTURE_DIR "/echoApp.jar",
                   "mainclass e2e.echo.Main\n", exe);
    mkdir((dir / "cache").c_str(), 0700);
    runOptions options;
    options.environment = {"XDG_CACHE_HOME=" + dir / "cache"};

    runResult run = runProgram({exe}, options);
    EXPECT_EQ(254, run.status);
    EXPECT_EQ(
        "The Java runtime inside '" + exe + "' is damaged: " + c.damage + "\n",
        run.out);
    for (const std::string& program : directoryEntries(dir / "cache"))
      EXPECT_EQ(std::vector<std::string>{},
                directoryEntries(dir / "cache/" + program));

    runResult shown = pack({"--show", exe});
    EXPECT_EQ(1, shown.status);
    EXPECT_EQ("launcher-pack: the runtime inside '" + exe +
                  "' is not a whole Java runtime: " + c.damage + "\n",
              shown.err);
    runResult kept = pack({"-o", dir / "again", "--mainclass", "e2e.echo.Main",
                           "--runtime", "keep", exe});
    EXPECT_EQ(1, kept.status);
    EXPECT_EQ("launcher-pack: the Java runtime inside '" + exe +
                  "' is not a whole Java runtime: " + c.damage + "\n",
              kept.err);
  }
}

// A cache on a file system too small for the runtime, in bytes or in
// files: one message, status 254, and nothing left in it. The message
// names the size of the whole runtime, also where it failed before it had
// made most of the files.
TEST(carriedRuntime, aFullCacheEndsWithOneMessageAndLeavesNothing) {
  if (!canUnshareMounts())
    GTEST_SKIP() << "cannot make a private mount namespace";
  carriedApp app(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, app.packed.status) << app.packed.err;
  for (const char* limit : {"size=8m", "nr_inodes=24"}) {
    SCOPED_TRACE(limit);
    runResult full =
        app.runHidden("/bin/mount -t tmpfs -o " + std::string(limit) +
                      ",mode=0700 none \"$1\" || exit 99\n"
                      "\"$0\"; echo \"status $?\"\n"
                      "echo left:; /bin/ls -A \"$1\"\n");
    EXPECT_EQ(0, full.status) << full.out << full.err;
    EXPECT_EQ("", full.err);
    // The message, the status, and nothing listed after "left:".
    std::vector<std::string> lines = textLines(full.out);
    ASSERT_EQ(3u, lines.size()) << full.out;
    EXPECT_EQ(0u, lines[0].find("Unable to extract the Java runtime inside '" +
                                app.exe + "' into '" + app.cache + "/app-"))
        << lines[0];
    EXPECT_TRUE(contains(lines[0], ": No space left on device")) << lines[0];
    // The runtime from Java 17 takes tens of MB when extracted.
    size_t needs = lines[0].find("(it needs ");
    ASSERT_NE(std::string::npos, needs) << lines[0];
    EXPECT_LE(20, atoi(lines[0].c_str() + needs + 10)) << lines[0];
    EXPECT_EQ("status 254", lines[1]);
    EXPECT_EQ("left:", lines[2]);
  }
}

namespace {

// The shell lines that wait until the default class-data archive's dump
// in the program's cache `$1` has ended: an archive or a failure note is
// there, and no dump holds its marker.
const char kWaitForTheDump[] =
    "server=$(echo \"$1\"/*/runtime-*/lib/server)\n"
    "while [ -e \"$server/classes.jsa.creating\" ] ||\n"
    "    ! [ -e \"$server/classes.jsa\" -o -e \"$server/classes.jsa.failed\" "
    "]\n"
    "do /bin/sleep 0.05; done\n";

}  // namespace

// A cache the user can no longer write (a read-only mount; a directory of
// mode 0500, for a user other than root, whom no mode stops) still runs
// the runtime extracted there: only extracting needs to write.
TEST(carriedRuntime, aCacheThatCannotBeWrittenStillServesItsRuntime) {
  if (!canUnshareMounts())
    GTEST_SKIP() << "cannot make a private mount namespace";
  carriedApp app(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, app.packed.status) << app.packed.err;
  // Another user reaches the program through the scratch directory.
  ASSERT_EQ(0, chmod(app.dir.path().c_str(), 0755));
  struct unwritableCase {
    const char* name;
    const char* user;         // runs the program ("" for this one)
    const char* takeWriting;  // the shell command that makes it unwritable
  } cases[] = {
      {"a read-only mount", "", "/bin/mount -o remount,ro \"$1\""},
      {"mode 0500, another user",
       "/usr/bin/setpriv --reuid=4242 --regid=4242 --clear-groups ",
       "/bin/chmod 500 \"$1\"/*"},
  };
  for (const unwritableCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string user = c.user;
    if (!user.empty() && geteuid() != 0) continue;  // needs root to switch
    runResult result = app.runHidden(
        "/bin/mount -t tmpfs -o mode=0700 none \"$1\" || exit 99\n" +
        std::string(user.empty() ? ""
                                 : "/bin/chown 4242:4242 \"$1\" || exit 99\n") +
        user + "\"$0\" >/dev/null 2>&1 || exit 98\n" + kWaitForTheDump +
        c.takeWriting + " || exit 97\n" + "exec " + user + "\"$0\" +DEBUG\n");
    ASSERT_EQ(0, result.status) << result.out << result.err;
    EXPECT_TRUE(contains(result.out, " (in place)\n")) << result.out;
    EXPECT_TRUE(
        contains(result.out, "driver runtimeApp.FixtureDriver\nday Dienstag\n"))
        << result.out;
  }
}

// Temporary extractions that launches left when they were killed stay no
// longer than the next launch, also where the runtime is in place; one
// that a launch still holds (its lock) is left to it. Age decides nothing.
TEST(carriedRuntime, extractionsOfLaunchesThatAreGoneAreRemoved) {
  if (!canUnshareMounts())
    GTEST_SKIP() << "cannot make a private mount namespace";
  carriedApp app(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, app.packed.status) << app.packed.err;
  ASSERT_EQ(0, app.runHidden("exec \"$0\"").status);
  std::vector<std::string> runtimes = app.runtimes();
  ASSERT_EQ(1u, runtimes.size());
  std::string program = app.programCache();
  std::string gone = runtimes[0] + ".Ab12Cd", held = runtimes[0] + ".Ef34Gh";
  for (const std::string& name : {gone, gone + "/lib", held})
    ASSERT_EQ(0, mkdir((program + "/" + name).c_str(), 0700));
  writeFile(program + "/" + gone + "/lib/modules", "part of a runtime", 0600);
  int holding =
      open((program + "/" + held).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_LE(0, holding);
  ASSERT_EQ(0, flock(holding, LOCK_EX));

  runResult later = app.runHidden("exec \"$0\" +DEBUG");
  close(holding);
  ASSERT_EQ(0, later.status) << later.out << later.err;
  EXPECT_TRUE(contains(later.out, " (in place)\n")) << later.out;
  EXPECT_EQ((std::vector<std::string>{runtimes[0], held}), app.runtimes());
}

// The dump of the runtime's default class-data archive, killed before it
// put the archive in place, is made again by a later launch, which also
// removes the killed one's temporary file; the runtime itself is in place.
TEST(carriedRuntime, aKilledDumpOfTheDefaultArchiveIsTriedAgain) {
  if (!canUnshareMounts())
    GTEST_SKIP() << "cannot make a private mount namespace";
  carriedApp app(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, app.packed.status) << app.packed.err;
  ASSERT_EQ(0, app.runHidden("exec \"$0\"").status);
  ASSERT_EQ(1u, app.runtimes().size());
  std::string server =
      app.programCache() + "/" + app.runtimes()[0] + "/lib/server";
  std::string archive = server + "/classes.jsa";
  auto dumpEnded = [&] {
    return fileExists(archive) && !fileExists(archive + ".creating");
  };
  ASSERT_TRUE(waitFor(dumpEnded))
      << ::testing::PrintToString(directoryEntries(server));
  // What a dump killed while it wrote leaves: no archive, a temporary one.
  ASSERT_EQ(0, unlink(archive.c_str()));
  writeFile(archive + ".4242.tmp", "part of an archive", 0600);

  runResult later = app.runHidden("exec \"$0\" +DEBUG");
  ASSERT_EQ(0, later.status) << later.out << later.err;
  EXPECT_TRUE(contains(later.out, " (in place)\n")) << later.out;
  ASSERT_TRUE(waitFor(dumpEnded))
      << ::testing::PrintToString(directoryEntries(server));
  EXPECT_FALSE(fileExists(archive + ".4242.tmp"));
  EXPECT_FALSE(fileExists(archive + ".failed"));
}

// The program packed again in place with another runtime: its first launch
// extracts the new runtime and removes the one the earlier program used.
TEST(carriedRuntime, packingANewRuntimeRemovesTheEarlierExtraction) {
  if (!canUnshareMounts())
    GTEST_SKIP() << "cannot make a private mount namespace";
  carriedApp app(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, app.packed.status) << app.packed.err;
  ASSERT_EQ(0, app.runHidden("exec \"$0\"").status);
  std::vector<std::string> before = app.runtimes();
  ASSERT_EQ(1u, before.size());

  runResult repacked =
      pack({"-o", app.exe, "--launcher", LAUNCHER_UNIX, "--mainclass",
            "runtimeApp.Main", "--runtime", java17Home(), "--add-modules",
            "java.naming", app.dir / "app.jar"});
  ASSERT_EQ(0, repacked.status) << repacked.err;
  runResult after = app.runHidden("exec \"$0\" +DEBUG");
  ASSERT_EQ(0, after.status) << after.out << after.err;
  std::vector<std::string> runtimes = app.runtimes();
  ASSERT_EQ(1u, runtimes.size());
  EXPECT_NE(before[0], runtimes[0]);
  std::string home = app.programCache() + "/" + runtimes[0];
  EXPECT_TRUE(contains(
      after.out, "runtime inside the program: " + home + " (extracted)\n"))
      << after.out;
  EXPECT_TRUE(contains(after.out, fixtureOutput(home))) << after.out;
}

// A "javapath" in a configuration file beside the program still decides:
// the carried runtime is not even extracted.
TEST(carriedRuntime, javapathBesideTheProgramWins) {
  carriedApp app(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, app.packed.status) << app.packed.err;
  std::string java = java17Home() + "/bin/java";
  writeFile(app.exe + ".config",
            "javapath " + java + "\nmainclass runtimeApp.Main\n");
  runOptions options;
  options.environment = {"XDG_CACHE_HOME=" + app.cache,
                         "HOME=" + app.dir / "home"};
  runResult result = runProgram({app.exe, "+DEBUG"}, options);
  ASSERT_EQ(0, result.status) << result.out << result.err;
  EXPECT_TRUE(
      contains(result.out, "java runtime " + java + " (17): javapath\n"))
      << result.out;
  EXPECT_TRUE(directoryEntries(app.cache).empty());
}

namespace {

// Runs the program of `app` with `args` as root of another system: chrooted
// into a writable overlay of the root `root` (a Debian root, or "/"; it
// stays unchanged) with the files `removed` (a shell pattern under it, ""
// for none) deleted, or into an empty file system for `root` "", with
// this system's /proc and /dev and the app's scratch directory at its own
// path. PATH is the system's standard one; the cache and home are the
// app's; JAVA_HOME is unset unless `environment` (NAME=VALUE entries, added)
// sets it.
runResult runInRoot(const carriedApp& app, const std::string& root,
                    const std::vector<std::string>& args,
                    const std::string& removed = "",
                    const std::vector<std::string>& environment = {}) {
  std::string layer = app.dir / "layer";
  mkdir(layer.c_str(), 0700);
  runOptions options;
  options.environment = {"HOME=" + app.dir / "home",
                         "XDG_CACHE_HOME=" + app.cache};
  options.environment.insert(options.environment.end(), environment.begin(),
                             environment.end());
  options.unset = {"JAVA_HOME"};
  options.timeoutSeconds = 300;
  std::vector<std::string> argv = {
      "/usr/bin/unshare",
      "-m",
      "/bin/sh",
      "-ec",
      "layer=$1 root=$2 dir=$3 removed=$4\n"
      "shift 4\n"
      "PATH=/usr/sbin:/usr/bin:/sbin:/bin\n"
      "mount -t tmpfs none \"$layer\"\n"
      "mkdir \"$layer/root\"\n"
      "if [ -n \"$root\" ]; then\n"
      "  mkdir \"$layer/upper\" \"$layer/work\"\n"
      "  mount -t overlay overlay -o \"lowerdir=$root,upperdir=$layer/upper,"
      "workdir=$layer/work\" \"$layer/root\"\n"
      "fi\n"
      "[ -z \"$removed\" ] || rm -f \"$layer/root\"$removed\n"
      "mkdir -p \"$layer/root$dir\" \"$layer/root/proc\" \"$layer/root/dev\"\n"
      "mount --bind \"$dir\" \"$layer/root$dir\"\n"
      "mount -t proc proc \"$layer/root/proc\"\n"
      "mount --rbind /dev \"$layer/root/dev\"\n"
      "export PATH=/usr/local/bin:/usr/bin:/bin\n"
      "exec /usr/sbin/chroot \"$layer/root\" \"$@\"\n",
      "inRoot",
      layer,
      root,
      app.dir.path(),
      removed,
      app.exe};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, options);
}

// The line of launcher-pack's output `err` that starts with `start` after
// its name, without the name; "" when there is none.
std::string packedLine(const std::string& err, const std::string& start) {
  for (const std::string& line : textLines(err))
    if (line.rfind("launcher-pack: " + start, 0) == 0)
      return line.substr(sizeof "launcher-pack: " - 1);
  return "";
}

// The glibc version that packing names for `app`'s runtime.
std::string packedGlibcFloor(const carriedApp& app) {
  const std::string marker = "with glibc ";
  size_t at = app.packed.err.find(marker);
  if (at == std::string::npos) return "";
  at += marker.size();
  return app.packed.err.substr(at, app.packed.err.find(' ', at) - at);
}

}  // namespace

// Packing measures what the program needs of a system and says it in one
// line, which --show repeats from the record; a floor above --min-glibc is
// a warning naming the files that raise it. Debian's JDK is built for its
// own release; Temurin's for old systems.
TEST(carriedRuntime, packingSaysWhichSystemsTheProgramRunsOn) {
  if (LAUNCHER_SANITIZED)
    GTEST_SKIP() << "the sanitizer build's launcher-unix is a dynamic "
                    "program, whose own needs join the line";
  // Left to the system, the libraries Debian's runtime uses are needs of
  // the system's.
  carriedApp debian(LAUNCHER_UNIX, java17Home(),
                    {"--system-libraries", "leave"});
  ASSERT_EQ(0, debian.packed.status) << debian.packed.err;
  std::string floor = packedGlibcFloor(debian);
  ASSERT_LE(0, compareDottedNumbers(floor, "2.34")) << debian.packed.err;
  // Debian's runtime uses the system's zlib (and its C++ runtime).
  std::string line = packedLine(debian.packed.err, "runs on ");
  EXPECT_EQ(0u, line.find("runs on x86-64 Linux with glibc " + floor +
                          " or later; needs from the system: "))
      << line;
  EXPECT_TRUE(contains(line, "libz.so.1")) << line;
  // The files named first are those that need the floor itself, in byte
  // order.
  EXPECT_EQ(0u, packedLine(debian.packed.err, "warning: ")
                    .find("warning: the packed program needs glibc " + floor +
                          ", newer than 2.28 (--min-glibc), because of "
                          "bin/java (" +
                          floor + "), "))
      << debian.packed.err;
  EXPECT_TRUE(contains(debian.packed.err,
                       "A runtime from a JDK built for older systems would "
                       "lower it.\n"))
      << debian.packed.err;
  EXPECT_TRUE(contains(pack({"--show", debian.exe}).out, "# " + line + "\n"));

  runResult allowed = pack(
      {"-o", debian.dir / "allowed", "--launcher", LAUNCHER_UNIX, "--mainclass",
       "runtimeApp.Main", "--runtime", java17Home(), "--system-libraries",
       "leave", "--min-glibc", floor, debian.dir / "app.jar"});
  ASSERT_EQ(0, allowed.status) << allowed.err;
  EXPECT_TRUE(contains(allowed.err, "launcher-pack: " + line + "\n"));
  EXPECT_FALSE(contains(allowed.err, "warning")) << allowed.err;
  // Carried (the default), they need nothing more of the system than the C
  // library, whose version their own needs may raise.
  carriedApp carrying(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, carrying.packed.status) << carrying.packed.err;
  std::string carriedFloor = packedGlibcFloor(carrying);
  EXPECT_LE(0, compareDottedNumbers(carriedFloor, floor));
  EXPECT_EQ("runs on x86-64 Linux with glibc " + carriedFloor + " or later",
            packedLine(carrying.packed.err, "runs on "));

  runResult wrong = pack({"-o", debian.dir / "wrong", "--min-glibc", "2.x",
                          debian.dir / "app.jar"});
  EXPECT_EQ(2, wrong.status);
  EXPECT_EQ(
      "launcher-pack: option '--min-glibc' takes a C library version "
      "(as in 2.28), not '2.x'\n",
      wrong.err);

  if (!hasRuntime(kJava25Home, "Temurin 25")) return;
  carriedApp temurin(LAUNCHER_UNIX, kJava25Home);
  ASSERT_EQ(0, temurin.packed.status) << temurin.packed.err;
  EXPECT_TRUE(contains(temurin.packed.err,
                       "launcher-pack: runs on x86-64 Linux with glibc 2.17 "
                       "or later\n"))
      << temurin.packed.err;
  EXPECT_FALSE(contains(temurin.packed.err, "warning")) << temurin.packed.err;
}

// On an older system (Debian 11, C library 2.31) a runtime built for a
// newer one is refused before anything is extracted, with one message and
// status 254; where that system has a Java of its own that fits, the
// program runs on it instead; a runtime built for old systems runs there.
// Where there is no C library at all, the message says so.
TEST(carriedRuntime, anOlderSystemIsToldBeforeExtracting) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to chroot";
  if (LAUNCHER_SANITIZED)
    GTEST_SKIP() << "the sanitizer build's launchers need the sanitizer "
                    "runtimes, which the other system lacks";
  std::string bullseye = debianRoot("bullseye", "bullseye");
  if (bullseye.empty()) GTEST_SKIP() << "no Debian 11 root";
  carriedApp debian(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, debian.packed.status) << debian.packed.err;
  std::string floor = packedGlibcFloor(debian);
  ASSERT_NE("", floor) << debian.packed.err;

  struct refusalCase {
    const char* label;
    std::string root;
    std::string message;
  };
  const std::string install =
      ". Install Java 17 or later, or ask for a build for older systems.\n";
  const refusalCase refusals[] = {
      {"Debian 11", bullseye,
       "This program's Java runtime needs glibc " + floor +
           " or later; this system has 2.31" + install},
      {"no C library", "",
       "This program's Java runtime needs the GNU C library (this system "
       "has none)" +
           install},
  };
  for (const refusalCase& c : refusals) {
    SCOPED_TRACE(c.label);
    runResult refused = runInRoot(debian, c.root, {});
    EXPECT_EQ(254, refused.status) << refused.out << refused.err;
    EXPECT_EQ(c.message, refused.out) << refused.err;
    for (const std::string& name : directoryEntries(debian.programCache()))
      EXPECT_EQ(std::string::npos, name.find("runtime-")) << name;
  }

  std::string withJava =
      debianRoot("bullseye-java", "bullseye", {"openjdk-17-jre-headless"});
  if (!withJava.empty()) {
    runResult fellBack = runInRoot(debian, withJava, {"+DEBUG"});
    EXPECT_EQ(0, fellBack.status) << fellBack.out << fellBack.err;
    EXPECT_TRUE(contains(fellBack.out,
                         "runtime inside the program: not used, it needs "
                         "glibc " +
                             floor + " or later; this system has 2.31; "))
        << fellBack.out;
    EXPECT_TRUE(contains(fellBack.out, "driver runtimeApp.FixtureDriver\n"))
        << fellBack.out;
    EXPECT_TRUE(contains(fellBack.out, "home /usr/lib/jvm/java-17-openjdk"))
        << fellBack.out;
    EXPECT_TRUE(debian.runtimes().empty());
  }

  if (!hasRuntime(kJava25Home, "Temurin 25")) return;
  carriedApp temurin(LAUNCHER_UNIX, kJava25Home);
  ASSERT_EQ(0, temurin.packed.status) << temurin.packed.err;
  runResult ran = runInRoot(temurin, bullseye, {"+DEBUG"});
  EXPECT_EQ(0, ran.status) << ran.out << ran.err;
  ASSERT_EQ(1u, temurin.runtimes().size()) << ran.out;
  std::string home = temurin.programCache() + "/" + temurin.runtimes()[0];
  EXPECT_TRUE(contains(ran.out, fixtureOutput(home))) << ran.out;
}

// A runtime whose libraries are left to the system, on this system with
// zlib deleted (in an overlay): nothing is extracted, and an installed Java
// that fits (Temurin's, which carries its own zlib) runs the program
// instead, with either launcher.
TEST(carriedRuntime, aSystemWithoutALibraryFallsBackToAnInstalledJava) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to chroot";
  if (!hasRuntime(kJava25Home, "a Java that carries its own zlib")) return;
  for (const char* launcher : {LAUNCHER_UNIX, LAUNCHER_MAC}) {
    SCOPED_TRACE(launcher);
    carriedApp app(launcher, java17Home(), {"--system-libraries", "leave"});
    ASSERT_EQ(0, app.packed.status) << app.packed.err;
    runOptions environment;
    environment.environment = {std::string("JAVA_HOME=") + kJava25Home};
    leaveTheJavaVmOutOfTheLeakCheck(app.dir.path(), &environment);
    runResult ran =
        runInRoot(app, "/", {"+DEBUG"}, "/usr/lib/x86_64-linux-gnu/libz.so.1*",
                  environment.environment);
    EXPECT_EQ(0, ran.status) << ran.out << ran.err;
    EXPECT_TRUE(contains(ran.out,
                         "runtime inside the program: not used, it needs "
                         "libz.so.1, which this system lacks; " +
                             std::string(kJava25Home) + "/bin/java is used"))
        << ran.out;
    EXPECT_TRUE(contains(ran.out, "driver runtimeApp.FixtureDriver\n"))
        << ran.out;
    EXPECT_TRUE(app.runtimes().empty());
  }
}

// launcher-mac loads the runtime's Java VM library itself: where a library
// that it needs is missing (this system with the C++ runtime deleted, in an
// overlay), the message names that library. The carried runtime, which
// records that it needs it, is passed over before extracting; the
// installed Java that the launch turns to lacks it too.
TEST(carriedRuntime, launcherMacNamesTheLibraryTheVmLacks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to chroot";
  if (LAUNCHER_SANITIZED) GTEST_SKIP() << "the sanitizers need the C++ runtime";
  // Left to the system: carried, the C++ runtime would come with it.
  carriedApp app(LAUNCHER_MAC, java17Home(), {"--system-libraries", "leave"});
  ASSERT_EQ(0, app.packed.status) << app.packed.err;
  runResult failed =
      runInRoot(app, "/", {}, "/usr/lib/x86_64-linux-gnu/libstdc++.so.6*");
  EXPECT_EQ(254, failed.status) << failed.out << failed.err;
  EXPECT_TRUE(contains(failed.out,
                       "/bin/java': it needs libstdc++.so.6, which this system "
                       "lacks (libstdc++.so.6: cannot open shared object "
                       "file"))
      << failed.out << failed.err;
}

namespace {

// Runs `program` (a path, with the arguments `args`) in a root that holds
// the C library and nothing else but fontconfig's configuration and one
// font: made of this machine's own C library files, in a tmpfs of a
// private mount namespace, with the program's directory at /app, a home,
// /tmp, /proc and /dev. Its own directory is the place of the root: `dir`.
runResult runInCLibraryRoot(const std::string& dir, const std::string& program,
                            const std::vector<std::string>& args) {
  std::string script =
      "set -e\n"
      "r=$1 app=$2\n"
      "shift 2\n"
      "mount -t tmpfs none \"$r\"\n"
      "mkdir -p \"$r/lib/x86_64-linux-gnu\" \"$r/lib64\" \"$r/etc\" "
      "\"$r/proc\" \"$r/dev\" \"$r/tmp\" \"$r/app\" \"$r/home\" "
      "\"$r/usr/share/fonts\"\n"
      "for library in libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 "
      "librt.so.1; do\n"
      "  cp -L \"/lib/x86_64-linux-gnu/$library\" "
      "\"$r/lib/x86_64-linux-gnu/\"\n"
      "done\n"
      "cp -L /lib64/ld-linux-x86-64.so.2 \"$r/lib64/\"\n"
      "cp -rL /etc/fonts \"$r/etc/fonts\"\n"
      "cp -L /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "
      "\"$r/usr/share/fonts/\"\n"
      "mount --bind \"$(dirname \"$app\")\" \"$r/app\"\n"
      "mount -t proc proc \"$r/proc\"\n"
      "mount --rbind /dev \"$r/dev\"\n"
      "set +e\n"
      "exec /usr/bin/env -i HOME=/home PATH=/nowhere /usr/sbin/chroot "
      "\"$r\" \"/app/$(basename \"$app\")\" \"$@\"\n";
  std::vector<std::string> argv = {
      "/usr/bin/unshare", "-m", "/bin/sh", "-c", script, "sh", dir, program};
  argv.insert(argv.end(), args.begin(), args.end());
  runOptions options;
  options.timeoutSeconds = 300;
  return runProgram(argv, options);
}

}  // namespace

// Debian's JDK 17 needs zlib, the C++ runtime and, for fonts and images,
// FreeType, HarfBuzz, libjpeg, Little CMS...: carried (the default), they
// come with the runtime, and a program drawing text and writing PNG and
// JPEG files runs where only the C library, fontconfig's configuration
// and a font are installed, with either launcher (launcher-mac loads the
// VM itself); left to the system, the launch is refused there before
// anything is extracted, with the launcher's message rather than the
// program loader's.
TEST(carriedRuntime, systemLibrariesComeWithTheRuntime) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the root is made of the x86-64 C library's files";
#endif
  if (!canUnshareMounts()) GTEST_SKIP() << "no private mount namespace";
  if (LAUNCHER_SANITIZED)
    GTEST_SKIP() << "the sanitizer build's launchers need the sanitizer "
                    "runtimes, which the root lacks";
  for (const char* font : {"/etc/fonts/fonts.conf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
    if (access(font, R_OK) != 0) GTEST_SKIP() << "no " << font;
  struct {
    const char* launcher;
    const char* mode;
    bool carried;
  } cases[] = {
      {LAUNCHER_UNIX, "carry", true},
      {LAUNCHER_MAC, "carry", true},
      {LAUNCHER_UNIX, "leave", false},
      {LAUNCHER_MAC, "leave", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.launcher) + " " + c.mode);
    scratchDirectory dir;
    mkdir((dir / "root").c_str(), 0700);
    mkdir((dir / "app").c_str(), 0700);
    std::string exe = dir / "app/draw";
    runResult packed =
        pack({"-o", exe, "--launcher", c.launcher, "--mainclass", "awt.Draw",
              "--vmparam", "-Djava.awt.headless=true", "--runtime",
              java17Home(), "--system-libraries", c.mode,
              std::string(FIXTURE_DIR) + "/awtApp.jar"});
    ASSERT_EQ(0, packed.status) << packed.err;
    runResult shown = runProgram({LAUNCHER_PACK, "--show", exe});
    ASSERT_EQ(0, shown.status) << shown.err;
    for (const char* library :
         {"libz.so.1", "libstdc++.so.6", "libfreetype.so.6", "libpng16.so.16",
          "libjpeg.so.62", "libfontconfig.so.1"})
      EXPECT_EQ(
          c.carried,
          contains(shown.out, std::string("# carries a system library: ") +
                                  library + ", "))
          << library << "\n"
          << shown.out;
    EXPECT_FALSE(contains(shown.out, "library: libc.so.6")) << shown.out;
    EXPECT_FALSE(contains(shown.out, "library: libX11")) << shown.out;
    // The package and its copyright file come with each library.
    if (c.carried && access("/usr/bin/dpkg", X_OK) == 0) {
      EXPECT_TRUE(contains(shown.out,
                           "from zlib1g (licence: "
                           "legal/system-libraries/zlib1g)\n"))
          << shown.out;
    }

    runResult drawn = runInCLibraryRoot(dir / "root", exe, {"/tmp"});
    if (c.carried) {
      EXPECT_EQ(0, drawn.status) << drawn.out << drawn.err;
      EXPECT_EQ(
          "drew some pixels of text\nwrote png 200x40\nwrote jpeg 200x40\n",
          drawn.out)
          << drawn.err;
    } else {
      EXPECT_EQ(254, drawn.status) << drawn.out << drawn.err;
      // The first of the libraries every launch loads that the root lacks.
      EXPECT_EQ(
          "This program's Java runtime needs libgcc_s.so.1, which this "
          "system lacks. Install Java 17 or later, or the package that "
          "provides libgcc_s.so.1.\n",
          drawn.out)
          << drawn.err;
    }
  }
}

// A copy of the program that runs while the program is packed again in
// place with another runtime keeps its runtime: the new version's first
// launch extracts its own and leaves the running one's, which the copy
// still loads a native library from (the management library, only once it
// is told to go on); once it has ended, the next launch removes it. The
// old program's Java holds the runtime through the launcher's lock:
// launcher-unix hands it on through execv, launcher-mac keeps it in its
// own process.
TEST(carriedRuntime, aRunningProgramKeepsItsRuntimeWhenANewVersionStarts) {
  if (!canUnshareMounts())
    GTEST_SKIP() << "cannot make a private mount namespace";
  for (const char* launcher : {LAUNCHER_UNIX, LAUNCHER_MAC}) {
    SCOPED_TRACE(launcher);
    carriedApp app(launcher, java17Home(), {}, "runtimeApp.LateLoad");
    ASSERT_EQ(0, app.packed.status) << app.packed.err;
    runResult repacked =
        pack({"-o", app.dir / "app.new", "--launcher", launcher, "--mainclass",
              "runtimeApp.Main", "--runtime", java17Home(), "--add-modules",
              "java.naming", app.dir / "app.jar"});
    ASSERT_EQ(0, repacked.status) << repacked.err;

    // The old one waits on its standard input, a FIFO that the script
    // keeps open until the new version has run; each step waits on what
    // the programs write.
    runResult result = app.runHidden(
        "d=$(/usr/bin/dirname \"$0\")\n"
        "/usr/bin/mkfifo \"$d/go\" || exit 99\n"
        "\"$0\" <\"$d/go\" >\"$d/old.out\" 2>&1 &\n"
        "old=$!\n"
        "exec 3>\"$d/go\"\n"
        "until /bin/grep -q waiting \"$d/old.out\"; do\n"
        "  kill -0 $old || { /bin/cat \"$d/old.out\"; exit 96; }\n"
        "  /bin/sleep 0.05\n"
        "done\n"
        "/bin/mv \"$d/app.new\" \"$0\" || exit 95\n"
        "\"$0\" +DEBUG >\"$d/new.out\" 2>&1 || exit 94\n"
        "/bin/ls \"$1\"/* >\"$d/during\"\n"
        "echo go >&3\n"
        "exec 3>&-\n"
        "wait $old\n"
        "echo \"old ended: $?\"\n"
        "/bin/cat \"$d/old.out\"\n");
    ASSERT_EQ(0, result.status) << result.out << result.err;
    EXPECT_TRUE(
        contains(result.out, "old ended: 0\nwaiting\nmanagement works\n"))
        << result.out << readFile(app.dir / "new.out");
    // While the old one ran, both runtimes were there.
    std::string during = readFile(app.dir / "during");
    size_t runtimesDuring = 0;
    for (const std::string& line : textLines(during))
      runtimesDuring += startsWith(line, "runtime-") ? 1 : 0;
    EXPECT_EQ(2u, runtimesDuring) << during;
    EXPECT_TRUE(contains(readFile(app.dir / "new.out"), " (extracted)\n"))
        << readFile(app.dir / "new.out");
    std::vector<std::string> runtimes = app.runtimes();
    EXPECT_EQ(2u, runtimes.size());

    runResult later = app.runHidden("exec \"$0\" +DEBUG");
    ASSERT_EQ(0, later.status) << later.out << later.err;
    EXPECT_TRUE(contains(later.out, " (in place)\n")) << later.out;
    ASSERT_EQ(1u, app.runtimes().size());
    EXPECT_TRUE(contains(later.out, "home " + app.programCache() + "/" +
                                        app.runtimes()[0] + "\n"))
        << later.out;
  }
}

namespace {

// Makes `root`/<programDirectoryName(program)> as a launch of `program`
// leaves it: a runtime's directory with its check file and the program's
// record, which was last used `days` ago. A directory of another layout
// gets no record. Returns the directory's name.
std::string programDirectory(const std::string& root,
                             const std::string& program, int days,
                             bool record = true) {
  std::string name = programDirectoryName(program);
  std::string directory = root + "/" + name;
  EXPECT_EQ(0, mkdir(directory.c_str(), 0700));
  EXPECT_EQ(0, mkdir((directory + "/runtime-0123456789abcdef").c_str(), 0700));
  writeFile(directory + "/runtime-0123456789abcdef/.complete", "key\n", 0600);
  std::string recordFile = directory + "/" + kProgramRecord;
  if (record) writeFile(recordFile, program + "\n", 0600);
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time(nullptr) - days * 24 * 60 * 60;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  EXPECT_EQ(0,
            utimensat(AT_FDCWD, record ? recordFile.c_str() : directory.c_str(),
                      times, AT_SYMLINK_NOFOLLOW));
  return name;
}

}  // namespace

// A launch that extracts its runtime removes the directories of other
// programs in the same cache whose program is gone and that nobody has
// used for 30 days; one used more lately, one whose program still exists,
// one that a running Java holds (its runtime's lock) and one without a
// record of this layout stay, and so does what is not a directory.
TEST(carriedRuntime, directoriesOfProgramsGoneForAMonthAreRemoved) {
  if (!canUnshareMounts())
    GTEST_SKIP() << "cannot make a private mount namespace";
  carriedApp app(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, app.packed.status) << app.packed.err;
  writeFile(app.dir / "still-here", "a program", 0755);
  std::string gone = app.dir / "gone";
  struct sweepCase {
    const char* name;
    std::string directory;
    bool removed;
  } cases[] = {
      {"gone, unused for 31 days", programDirectory(app.cache, gone + "31", 31),
       true},
      {"gone, unused for 29 days", programDirectory(app.cache, gone + "29", 29),
       false},
      {"gone, unused for 31 days, in use",
       programDirectory(app.cache, gone + "held", 31), false},
      {"its program still exists",
       programDirectory(app.cache, app.dir / "still-here", 31), false},
      {"another layout: no record",
       programDirectory(app.cache, gone + "other", 31, false), false},
  };
  writeFile(app.cache + "/a-file", "not a program's", 0600);
  int holding = open((app.cache + "/" + cases[2].directory +
                      "/runtime-0123456789abcdef/.complete")
                         .c_str(),
                     O_RDONLY | O_CLOEXEC);
  ASSERT_LE(0, holding);
  ASSERT_EQ(0, flock(holding, LOCK_SH));

  runResult first = app.runHidden("exec \"$0\" +DEBUG");
  close(holding);
  ASSERT_EQ(0, first.status) << first.out << first.err;
  EXPECT_TRUE(contains(first.out, " (extracted)\n")) << first.out;
  for (const sweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!c.removed, fileExists(app.cache + "/" + c.directory));
  }
  EXPECT_TRUE(fileExists(app.cache + "/a-file"));
  // The launch's own directory records its program.
  std::string own = app.cache + "/" + programDirectoryName(app.exe);
  EXPECT_EQ(app.exe + "\n", readFile(own + "/" + kProgramRecord));
}

// XDG_CACHE_HOME that does not exist yet is made (mode 0700, with its
// parents) and used; two different ones do not share a cache: each
// extracts the runtime for itself.
TEST(carriedRuntime, aFreshXdgCacheHomeIsMadeAndUsed) {
  if (!canUnshareMounts())
    GTEST_SKIP() << "cannot make a private mount namespace";
  carriedApp app(LAUNCHER_UNIX, java17Home());
  ASSERT_EQ(0, app.packed.status) << app.packed.err;
  for (const std::string& fresh :
       {app.dir / "fresh/one/cache", app.dir / "fresh/two/cache"}) {
    SCOPED_TRACE(fresh);
    runResult result =
        app.runHidden("XDG_CACHE_HOME=\"$2\" exec \"$0\" +DEBUG", {fresh});
    ASSERT_EQ(0, result.status) << result.out << result.err;
    std::string home = fresh + "/" + programDirectoryName(app.exe);
    EXPECT_TRUE(contains(result.out, "runtime inside the program: " + home))
        << result.out;
    EXPECT_TRUE(contains(result.out, " (extracted)\n")) << result.out;
    struct stat status;
    ASSERT_EQ(0, stat(fresh.c_str(), &status));
    EXPECT_EQ(040700u, status.st_mode);
    ASSERT_EQ(0, stat(directoryOf(fresh).c_str(), &status));
    EXPECT_EQ(040700u, status.st_mode);
  }
  EXPECT_TRUE(directoryEntries(app.cache).empty());
}

// A user without a usable home (a numeric user with no password entry; a
// user whose home is /nonexistent) and without XDG_CACHE_HOME runs a
// program that carries its runtime from a private directory under the
// temporary directory: "<program>-<uid>" in $TMPDIR, or in /tmp without
// one, made with mode 0700, which +DEBUG names. One that another user
// made there is refused, and the message says what to set.
TEST(carriedRuntime, aUserWithoutAHomeRunsFromTheTemporaryDirectory) {
  if (!canUnshareMounts())
    GTEST_SKIP() << "cannot make a private mount namespace";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as other users";
  std::string nobodyHome = homeDirectoryInPasswd(65534);
  for (const char* launcher : {LAUNCHER_UNIX, LAUNCHER_MAC}) {
    SCOPED_TRACE(launcher);
    carriedApp app(launcher, java17Home());
    ASSERT_EQ(0, app.packed.status) << app.packed.err;
    // Other users reach the program; its name is this test's own, so
    // that what it makes in /tmp is too.
    ASSERT_EQ(0, chmod(app.dir.path().c_str(), 0755));
    std::string name = "noHome-" + baseName(app.dir.path());
    std::string program = app.dir / name;
    writeFile(program, readFile(app.exe), 0755);
    ASSERT_EQ(0, mkdir((app.dir / "tmp").c_str(), 01777));
    ASSERT_EQ(0, chmod((app.dir / "tmp").c_str(), 01777));
    // Planted: one of another user's, one of the user's own open to others.
    std::string planted = "/tmp/" + name + "-12346";
    ASSERT_EQ(0, mkdir(planted.c_str(), 0700));
    ASSERT_EQ(0, chown(planted.c_str(), 4242, 4242));
    std::string loose = "/tmp/" + name + "-12347";
    ASSERT_EQ(0, mkdir(loose.c_str(), 0755));
    ASSERT_EQ(0, chmod(loose.c_str(), 0755));
    ASSERT_EQ(0, chown(loose.c_str(), 12347, 12347));
    struct noHomeCase {
      const char* name;
      const char* user;    // setpriv's options
      std::string tmpdir;  // TMPDIR, "" for none
      std::string base;    // the private directory; "" when refused
      std::string refusal;
    } cases[] = {
        {"a numeric user with no password entry", "--reuid=12345 --regid=12345",
         "", "/tmp/" + name + "-12345", ""},
        {"nobody, whose home is /nonexistent", "--reuid=65534 --regid=65534",
         app.dir / "tmp", app.dir / ("tmp/" + name + "-65534"), ""},
        {"another user's directory in /tmp", "--reuid=12346 --regid=12346", "",
         "", "'" + planted + "' belongs to user 4242"},
        {"the user's own open to others", "--reuid=12347 --regid=12347", "", "",
         "'" + loose + "' has mode 0755, not 0700"},
    };
    for (const noHomeCase& c : cases) {
      SCOPED_TRACE(c.name);
      if (std::string(c.name).find("nobody") != std::string::npos &&
          !startsWith(nobodyHome, "/nonexist"))
        continue;  // no such user here
      runResult result = app.runHidden(
          "unset XDG_CACHE_HOME\n" +
              (c.tmpdir.empty() ? std::string("unset TMPDIR\n")
                                : "export TMPDIR=" + c.tmpdir + "\n") +
              "exec /usr/bin/setpriv " + c.user +
              " --clear-groups \"$2\" +DEBUG",
          {program});
      if (c.base.empty()) {
        EXPECT_NE(0, result.status) << result.out << result.err;
        EXPECT_TRUE(contains(result.out, c.refusal)) << result.out;
        EXPECT_TRUE(contains(result.out, "set XDG_CACHE_HOME")) << result.out;
        continue;
      }
      ASSERT_EQ(0, result.status) << result.out << result.err;
      EXPECT_TRUE(contains(result.out,
                           "cache directory: using '" + c.base + "' under "))
          << result.out;
      std::string home = c.base + "/" + programDirectoryName(program) + "/";
      EXPECT_TRUE(contains(result.out, "runtime inside the program: " + home))
          << result.out;
      EXPECT_TRUE(contains(result.out, "driver runtimeApp.FixtureDriver\n"))
          << result.out;
      struct stat status;
      ASSERT_EQ(0, lstat(c.base.c_str(), &status));
      EXPECT_EQ(040700u, status.st_mode);
    }
    for (const std::string& made : {planted, loose, "/tmp/" + name + "-12345"})
      runProgram({"/bin/rm", "-rf", made});
  }
}
