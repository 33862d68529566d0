// A real application's needs, met from one file: a fixture that reads its
// own resource through its class loader, uses java.sql, finds a service
// provider of its own jar and loads a library named by its manifest's
// Class-Path, packed with launcher-pack and run through both launchers on
// every Java runtime at hand.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testSupport.h"

namespace {

void run(const std::vector<std::string>& argv, const std::string& cwd = "") {
  runOptions options;
  options.directory = cwd;
  runResult result = runProgram(argv, options);
  ASSERT_EQ(0, result.status) << result.out << result.err;
}

// The fixture jar with its resource, its service declaration and a manifest
// whose Class-Path names lib/realLib.jar, packed with `launcher` into
// `out`/app; the library lies in `out`/lib, where the manifest points.
void packApplication(const scratchDirectory& dir, const std::string& launcher,
                     const std::string& out,
                     const std::vector<std::string>& packOptions = {}) {
  std::string jar = dir / "app.jar";
  writeFile(jar, readFile(FIXTURE_DIR "/realApp.jar"));
  std::string resources = dir / "resources";
  for (const char* sub : {"", "/realapp", "/META-INF", "/META-INF/services"})
    mkdir((resources + sub).c_str(), 0755);
  writeFile(resources + "/realapp/greeting.txt", "greetings from the jar\n");
  writeFile(resources + "/META-INF/services/realapp.Greeter",
            "realapp.EnglishGreeter\n");
  writeFile(dir / "manifest.txt",
            "Main-Class: realapp.Main\nClass-Path: lib/realLib.jar\n");
  ASSERT_NO_FATAL_FAILURE(
      run({JAR_PROGRAM, "--update", "--file", jar, "--manifest",
           dir / "manifest.txt", "-C", resources, "."}));
  mkdir(out.c_str(), 0755);
  mkdir((out + "/lib").c_str(), 0755);
  writeFile(out + "/lib/realLib.jar", readFile(FIXTURE_DIR "/realLib.jar"));
  std::vector<std::string> argv = {LAUNCHER_PACK, "-o", out + "/app",
                                   "--launcher", launcher};
  argv.insert(argv.end(), packOptions.begin(), packOptions.end());
  argv.push_back(jar);
  ASSERT_NO_FATAL_FAILURE(run(argv));
}

}  // namespace

TEST(singleFileApp, runsLikeAnApplicationOnEveryRuntime) {
  struct {
    const char* name;
    const char* launcher;
    std::string javaHome;  // "" where the launcher does not choose by it
    std::string version;
  } cases[] = {
      {"child java 17", LAUNCHER_UNIX, javaHomeOf(JAVA_PROGRAM), "17"},
      {"child java 25", LAUNCHER_UNIX, kJava25Home, "25"},
      {"in process", LAUNCHER_MAC, "", "17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.javaHome.empty() && !hasRuntime(c.javaHome, c.name)) continue;
    scratchDirectory dir;
    std::string out = dir / "out";
    ASSERT_NO_FATAL_FAILURE(packApplication(dir, c.launcher, out));
    runOptions options;
    if (!c.javaHome.empty())
      options.environment.push_back("JAVA_HOME=" + c.javaHome);
    if (LAUNCHER_SANITIZED)
      leaveTheJavaVmOutOfTheLeakCheck(dir.path(), &options);
    // Run from elsewhere: the manifest's entry resolves against the
    // executable's directory, not the working directory.
    options.directory = dir.path();
    runResult result = runProgram({out + "/app"}, options);

    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(
        "loader present\n"
        "resource greetings from the jar\n"
        "sql 2000-01-02 03:04:05.0\n"
        "service hello\n"
        "library reallib\n"
        "version " +
            c.version + "\n",
        result.out)
        << result.err;
  }
}

// "javaversion" picks an installed runtime that PATH does not lead to, in
// both launchers, and names what it found when none will do.
TEST(singleFileApp, javaversionFindsAnInstalledRuntime) {
  if (!hasRuntime(kJava25Home, "Java 25")) return;
  struct {
    const char* launcher;
    const char* requirement;
    int status;
    std::string start;  // of standard output
  } cases[] = {
      {LAUNCHER_UNIX, "21", 0, "loader present\n"},
      {LAUNCHER_MAC, "21", 0, "loader present\n"},
      {LAUNCHER_UNIX, "26-30", 254,
       "This application needs Java 26 to 30. Found: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.launcher) + " " + c.requirement);
    scratchDirectory dir;
    std::string out = dir / "out";
    writeFile(dir / "directives",
              std::string("javaversion ") + c.requirement + "\n");
    ASSERT_NO_FATAL_FAILURE(packApplication(
        dir, c.launcher, out, {"--directives", dir / "directives"}));
    runOptions options;
    options.unset.push_back("JAVA_HOME");
    if (LAUNCHER_SANITIZED)
      leaveTheJavaVmOutOfTheLeakCheck(dir.path(), &options);
    runResult result = runProgram({out + "/app"}, options);
    EXPECT_EQ(c.status, result.status) << result.out << result.err;
    EXPECT_EQ(0u, result.out.rfind(c.start, 0)) << result.out;
    if (c.status == 0) {
      EXPECT_NE(std::string::npos, result.out.find("\nversion 25\n"))
          << result.out;
    }
  }
}

namespace {

// A runtime and launcher that the start-up cache is tried with.
struct cacheRuntime {
  const char* name;
  const char* launcher;
  std::string javaHome;
};

// Both launchers on Java 17 and on Java 25, those whose runtime is
// installed; a line says which are passed over.
std::vector<cacheRuntime> installedCacheRuntimes() {
  const cacheRuntime all[] = {
      {"Java 17", LAUNCHER_UNIX, javaHomeOf(JAVA_PROGRAM)},
      {"Java 25", LAUNCHER_UNIX, kJava25Home},
      {"Java 17 in process", LAUNCHER_MAC, javaHomeOf(JAVA_PROGRAM)},
      {"Java 25 in process", LAUNCHER_MAC, kJava25Home},
  };
  std::vector<cacheRuntime> installed;
  for (const cacheRuntime& runtime : all) {
    if (hasRuntime(runtime.javaHome, runtime.name))
      installed.push_back(runtime);
  }
  return installed;
}

}  // namespace

// The cache never changes what the program prints or its exit status,
// whether its classes are being listed, the archive is used, found
// damaged, made after two launches at once or cannot be made at all, in
// both launchers (in process through both ways a program ends: returning
// from main and System.exit); a re-packed program gets a new cache and the
// old one goes; nothing else is left in the directory.
TEST(singleFileApp, startupCacheKeepsTheOutputAndCleansUp) {
  struct {
    const char* name;
    const char* launcher;
    std::string javaHome;
    std::vector<std::string> arguments;
  } runtimes[] = {
      {"Java 17", LAUNCHER_UNIX, javaHomeOf(JAVA_PROGRAM), {}},
      {"Java 25", LAUNCHER_UNIX, kJava25Home, {"exit"}},
      {"Java 17 in process, System.exit",
       LAUNCHER_MAC,
       javaHomeOf(JAVA_PROGRAM),
       {"exit"}},
      {"Java 25 in process", LAUNCHER_MAC, kJava25Home, {}},
  };
  for (const auto& runtime : runtimes) {
    SCOPED_TRACE(runtime.name);
    if (!hasRuntime(runtime.javaHome, runtime.name)) continue;
    scratchDirectory dir;
    std::string cache = dir / "cache";
    writeFile(dir / "directives", "startupcache " + cache + "\n");
    ASSERT_NO_FATAL_FAILURE(
        packApplication(dir, runtime.launcher, dir / "plain"));
    ASSERT_NO_FATAL_FAILURE(
        packApplication(dir, runtime.launcher, dir / "cached",
                        {"--directives", dir / "directives"}));
    runOptions options;
    options.environment.push_back("JAVA_HOME=" + runtime.javaHome);
    if (LAUNCHER_SANITIZED)
      leaveTheJavaVmOutOfTheLeakCheck(dir.path(), &options);
    auto run = [&](const std::string& app) {
      std::vector<std::string> argv = {app};
      argv.insert(argv.end(), runtime.arguments.begin(),
                  runtime.arguments.end());
      return runProgram(argv, options);
    };
    runResult reference = run(dir / "plain/app");
    ASSERT_EQ(runtime.arguments.empty() ? 0 : 3, reference.status)
        << reference.err;
    auto expectSame = [&](const runResult& result, const char* what) {
      EXPECT_EQ(reference.status, result.status) << what << result.err;
      EXPECT_EQ(reference.out, result.out) << what;
      EXPECT_EQ(reference.err, result.err) << what;
    };
    std::string app = dir / "cached/app";

    expectSame(run(app), "listing");
    std::vector<std::string> files = settledCache(cache);
    ASSERT_EQ(2u, files.size()) << ::testing::PrintToString(files);
    EXPECT_EQ(files[0] + ".ok", files[1]);
    expectSame(run(app), "using");
    EXPECT_EQ(files, directoryEntries(cache));

    writeFile(cache + "/" + files[0], "damaged");
    expectSame(run(app), "damaged");
    EXPECT_EQ(files, settledCache(cache));
    EXPECT_NE("damaged", readFile(cache + "/" + files[0]));
    expectSame(run(app), "made again");

    // Re-packed: another file, so another cache.
    sleep(1);
    ASSERT_NO_FATAL_FAILURE(
        packApplication(dir, runtime.launcher, dir / "cached",
                        {"--directives", dir / "directives"}));
    expectSame(run(app), "re-packed");
    std::vector<std::string> repacked =
        settledCache(cache, files[0].substr(0, 16));
    ASSERT_EQ(2u, repacked.size()) << ::testing::PrintToString(repacked);
    EXPECT_NE(files[0], repacked[0]);

    // Two first launches at once.
    for (const std::string& name : repacked)
      unlink((cache + "/" + name).c_str());
    runResult one, two;
    std::thread other([&] { two = run(app); });
    one = run(app);
    other.join();
    expectSame(one, "concurrent, first");
    expectSame(two, "concurrent, second");
    EXPECT_EQ(repacked, settledCache(cache));
    expectSame(run(app), "after the concurrent ones");

    // A directory that cannot be made.
    writeFile(dir / "directives",
              "startupcache " + (dir / "directives") + "/x\n");
    ASSERT_NO_FATAL_FAILURE(
        packApplication(dir, runtime.launcher, dir / "nowhere",
                        {"--directives", dir / "directives"}));
    expectSame(run(dir / "nowhere/app"), "unwritable");
  }
}

// A directory with classes on the class path: the runtime cannot archive
// from one (and a runtime that archives at exit then fails the program with
// status 1 and an error on its output), so such a launch runs without a
// cache, exactly as without the directive.
TEST(singleFileApp, startupCacheLeavesAClassDirectoryAlone) {
  for (const cacheRuntime& runtime : installedCacheRuntimes()) {
    SCOPED_TRACE(runtime.name);
    scratchDirectory dir;
    std::string classes = dir / "classes";
    mkdir(classes.c_str(), 0755);
    mkdir((classes + "/extra").c_str(), 0755);
    writeFile(classes + "/extra/note.txt", "a resource in a directory\n");
    std::string cache = dir / "cache";
    writeFile(dir / "plain.directives", "addpath " + classes + "\n");
    writeFile(dir / "cached.directives",
              "addpath " + classes + "\nstartupcache " + cache + "\n");
    for (const char* kind : {"plain", "cached"})
      ASSERT_NO_FATAL_FAILURE(packApplication(
          dir, runtime.launcher, dir / kind,
          {"--directives", dir / (std::string(kind) + ".directives")}));
    runOptions options;
    options.environment.push_back("JAVA_HOME=" + runtime.javaHome);
    if (LAUNCHER_SANITIZED)
      leaveTheJavaVmOutOfTheLeakCheck(dir.path(), &options);
    runResult reference = runProgram({dir / "plain/app"}, options);
    ASSERT_EQ(0, reference.status) << reference.out << reference.err;
    for (int launch = 0; launch < 2; launch++) {
      runResult result = runProgram({dir / "cached/app"}, options);
      EXPECT_EQ(0, result.status) << result.out << result.err;
      EXPECT_EQ(reference.out, result.out);
      EXPECT_EQ(reference.err, result.err);
    }
    EXPECT_EQ(std::vector<std::string>{}, directoryEntries(cache));
    runResult traced = runProgram({dir / "cached/app", "+DEBUG"}, options);
    EXPECT_NE(std::string::npos,
              traced.out.find("startup cache: none ('" + classes +
                              "' on the class path is a directory)\n"))
        << traced.out;
  }
}

// The archive is one that the runtime maps: once it is made, the
// application's own classes and those of the library its manifest names
// load from it, in both launchers (the runtime's class loading log, asked
// for through JAVA_TOOL_OPTIONS, says where each class came from); and
// again from a new archive once that library has changed.
TEST(singleFileApp, startupCacheArchiveServesTheApplicationsClasses) {
  for (const cacheRuntime& runtime : installedCacheRuntimes()) {
    SCOPED_TRACE(runtime.name);
    scratchDirectory dir;
    std::string cache = dir / "cache";
    writeFile(dir / "directives", "startupcache " + cache + "\n");
    ASSERT_NO_FATAL_FAILURE(
        packApplication(dir, runtime.launcher, dir / "cached",
                        {"--directives", dir / "directives"}));
    std::string log = dir / "classes.log";
    runOptions options;
    options.environment.push_back("JAVA_HOME=" + runtime.javaHome);
    options.environment.push_back(
        "JAVA_TOOL_OPTIONS=-Xlog:class+load=info:file=" + log);
    if (LAUNCHER_SANITIZED)
      leaveTheJavaVmOutOfTheLeakCheck(dir.path(), &options);
    runResult first = runProgram({dir / "cached/app"}, options);
    ASSERT_EQ(0, first.status) << first.out << first.err;
    std::vector<std::string> files = settledCache(cache);
    ASSERT_EQ(2u, files.size()) << ::testing::PrintToString(files);

    auto expectServedFromTheArchive = [&](const char* when) {
      SCOPED_TRACE(when);
      runResult later = runProgram({dir / "cached/app"}, options);
      ASSERT_EQ(0, later.status) << later.out << later.err;
      std::string classes = readFile(log);
      for (const char* name :
           {"realapp.Main", "realapp.EnglishGreeter", "reallib.Library"})
        EXPECT_NE(
            std::string::npos,
            classes.find(std::string(name) + " source: shared objects file"))
            << name << "\n"
            << classes.substr(0, 2000);
    };
    expectServedFromTheArchive("a later launch");

    // The library that the manifest's Class-Path names changes: the runtime
    // would refuse the archive (and run with none at all), so the key
    // changes and a new archive is made.
    std::string library = dir / "cached/lib/realLib.jar";
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, library.c_str(), times, 0));
    runResult changed = runProgram({dir / "cached/app", "+DEBUG"}, options);
    ASSERT_EQ(0, changed.status) << changed.out << changed.err;
    ASSERT_NE(std::string::npos,
              changed.out.find("startup cache: listing classes"))
        << changed.out;
    files = settledCache(cache, files[0].substr(0, 16));
    ASSERT_EQ(2u, files.size()) << ::testing::PrintToString(files);
    expectServedFromTheArchive("after the library changed");
  }
}
