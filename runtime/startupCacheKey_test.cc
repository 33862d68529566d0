/*
 * Tests the start-up cache key functions against real files in a scratch directory. cacheKeyText
 * must change with the runtime's files, the class path files, the options and the option
 * variables, and must stay the same for system properties that do not matter. cacheRefusal must
 * return the exact reason text for each conflicting option source, for a directory entry and for
 * an empty class path. shapesTheArchive is checked with lists of kept and dropped options, and
 * manifestClassPathFiles with a reader that looks up manifests in a table. launchParts gives each
 * test a javaCommandParts over lists it fills.
 */
#include "runtime/startupCacheKey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/testSupport.h"
#include "util/strings.h"

namespace {

// A launch's command parts over lists that the test fills.
struct launchParts {
  // The lists are members so that the pointers handed out by parts() stay valid; a result of
  // parts() must not be used after this object is gone.
  stringArray classPath, bootPath, vmOptions;
  std::string own;
  javaCommandParts parts() const {
    javaCommandParts result;
    result.classPath = &classPath;
    result.bootPath = &bootPath;
    result.vmOptions = &vmOptions;
    // An empty own becomes a null ownArchive, so the launch has no launcher archive. The c_str
    // pointer stays valid only while own is not changed.
    result.ownArchive = own.empty() ? nullptr : own.c_str();
    return result;
  }
};

}  // namespace

// The key changes with everything that makes a runtime refuse an archive
// or load other classes, and stays with what changes on every launch.
TEST(startupCacheKey, coversWhatTheRuntimeChecks) {
  scratchDirectory dir;
  std::string home = dir / "jdk";
  mkdir(home.c_str(), 0755);
  mkdir((home + "/lib").c_str(), 0755);
  // cacheKeyText copies the release file's text into the key as it is, so the case that rewrites
  // this file expects a new key.
  writeFile(home + "/release", "JAVA_VERSION=\"17.0.2\"\n");
  writeFile(home + "/lib/modules", "modules");
  std::string app = dir / "app";
  std::string library = dir / "lib.jar";
  writeFile(app, "app");
  writeFile(library, "library");

  // Builds the same base launch on every call and then applies change, so each case differs from
  // the base only by its own change. The exportenv property is dropped from the key because it
  // starts with "-D" and chooses neither the class loader nor the modules.
  auto keyOf =
      [&](const std::function<void(launchParts&, cacheKeyInputs&)>& change) {
        launchParts launch;
        launch.own = app;
        launch.bootPath.append(createStringCopy(app.c_str()));
        launch.classPath.append(createStringCopy(library.c_str()));
        launch.vmOptions.append(createStringCopy("-Xmx64m"));
        launch.vmOptions.append(
            createStringCopy("-Dtavimor.exportenv=/tmp/launcher-env-1"));
        cacheKeyInputs inputs;
        inputs.javaProgram = home + "/bin/java";
        inputs.runtimeHome = home;
        inputs.version = 17;
        inputs.collector = "G1";
        change(launch, inputs);
        return cacheKeyText(launch.parts(), inputs);
      };
  std::string base = keyOf([](launchParts&, cacheKeyInputs&) {});
  // Two computations over unchanged files must give the same text, so nothing in the key may vary
  // from one call to the next.
  EXPECT_EQ(base, keyOf([](launchParts&, cacheKeyInputs&) {}));

  // Sets both the access time and the modification time to `seconds` after the epoch. The cases
  // that only touch a file expect the new time alone to change the key.
  auto touch = [](const std::string& path, long seconds) {
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    utimes(path.c_str(), times);
  };
  struct {
    const char* name;
    std::function<void(launchParts&, cacheKeyInputs&)> change;
    bool changesKey;
  } cases[] = {
      {"another runtime",
       [&](launchParts&, cacheKeyInputs& in) { in.javaProgram += "2"; }, true},
      {"the runtime updated in place",
       [&](launchParts&, cacheKeyInputs&) {
         writeFile(home + "/release", "JAVA_VERSION=\"17.0.3\"\n");
       },
       true},
      {"the runtime's modules changed",
       [&](launchParts&, cacheKeyInputs&) {
         // Only the time changes here; the file's content stays "modules".
         touch(home + "/lib/modules", 1000);
       },
       true},
      {"the application rebuilt",
       [&](launchParts&, cacheKeyInputs&) { writeFile(app, "app, rebuilt"); },
       true},
      {"a library touched",
       [&](launchParts&, cacheKeyInputs&) { touch(library, 2000); }, true},
      {"another class path entry",
       [&](launchParts& l, cacheKeyInputs&) {
         // The entry need not exist, because the key lists every class path entry.
         l.classPath.append(createStringCopy("/nonexistent.jar"));
       },
       true},
      {"a VM option",
       [&](launchParts& l, cacheKeyInputs&) {
         // Kept in the key because it does not start with "-D".
         l.vmOptions.append(createStringCopy("-XX:-UseCompressedOops"));
       },
       true},
      {"the system class loader",
       [&](launchParts& l, cacheKeyInputs&) {
         // One of the two kinds of -D property that mattersToTheArchive keeps.
         l.vmOptions.append(createStringCopy("-Djava.system.class.loader=L"));
       },
       true},
      {"JAVA_TOOL_OPTIONS",
       [&](launchParts&, cacheKeyInputs& in) {
         // Each variable is written under its own label, so the same value in any of the three
         // changes the key.
         in.variables.toolOptions = "-Xmx40g";
       },
       true},
      {"JDK_JAVA_OPTIONS",
       [&](launchParts&, cacheKeyInputs& in) {
         in.variables.launcherOptions = "-Xmx40g";
       },
       true},
      {"_JAVA_OPTIONS",
       [&](launchParts&, cacheKeyInputs& in) {
         in.variables.lastOptions = "-Xmx40g";
       },
       true},
      {"the collector the VM picks",
       [&](launchParts&, cacheKeyInputs& in) { in.collector = "Serial"; },
       true},
      {"Java 24 and later: the processor model too",
       [&](launchParts&, cacheKeyInputs& in) { in.version = 25; }, true},
      {"a system property",
       [&](launchParts& l, cacheKeyInputs&) {
         // A plain -D property is dropped from the key, so the text stays the same.
         l.vmOptions.append(createStringCopy("-Dcolour=blue"));
       },
       false},
      {"the environment dump of another launch",
       [&](launchParts& l, cacheKeyInputs&) {
         // Index 1 is the exportenv option, appended second after -Xmx64m. It is put back last
         // with another path, and it is still dropped, so the key does not change.
         l.vmOptions.remove(1);
         l.vmOptions.append(
             createStringCopy("-Dtavimor.exportenv=/tmp/launcher-env-2"));
       },
       false},
  };
  // Before each case the files are reset and their times pinned to 500, so what an earlier case
  // wrote or touched cannot leak into the next one. `before` is then computed again instead of
  // reusing base.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same files.
    writeFile(home + "/release", "JAVA_VERSION=\"17.0.2\"\n");
    touch(home + "/lib/modules", 500);
    writeFile(app, "app");
    // Comes after writeFile, because the write would move the time away from 500.
    touch(app, 500);
    touch(library, 500);
    std::string before = keyOf([](launchParts&, cacheKeyInputs&) {});
    // A case passes when the key differs from `before` exactly as changesKey says. The version
    // case gets a new "processor" line only because 25 is at least 24.
    EXPECT_EQ(c.changesKey, keyOf(c.change) != before);
  }
}

// No cache for options that handle class data sharing themselves, read
// options from files the key cannot see, or a class path with a directory
// (the runtime cannot archive from one: the archive would fail).
TEST(startupCacheKey, refusesWhatWouldFailOrGoUnused) {
  scratchDirectory dir;
  std::string jar = dir / "app.jar";
  writeFile(jar, "jar");
  std::string classes = dir / "classes";
  mkdir(classes.c_str(), 0755);
  struct {
    const char* name;
    std::vector<std::string> options;
    // Braced in field order (tool, launcher, last), so {"", "@/more", ""} sets JDK_JAVA_OPTIONS.
    vmOptionVariables variables;
    std::vector<std::string> classPath;
    std::vector<std::string> bootPath;
    // In "plain", "-Dx=AOT" is accepted because only -XX: options are searched for "AOT". The boot
    // path case has the same "on the class path" wording, since both lists share one message. A
    // missing entry is accepted because stat fails on it. A boot path alone still counts as "no
    // class path".
    std::string refusal;
  } cases[] = {
      {"plain", {"-Xmx64m", "-XX:+UseZGC", "-Dx=AOT"}, {}, {jar}, {}, ""},
      {"-Xshare",
       {"-Xshare:off"},
       {},
       {jar},
       {},
       "the VM option '-Xshare:off'"},
      {"its own archive",
       {"-XX:SharedArchiveFile=/a.jsa"},
       {},
       {jar},
       {},
       "the VM option '-XX:SharedArchiveFile=/a.jsa'"},
      {"an archive at exit",
       {"-XX:ArchiveClassesAtExit=/a.jsa"},
       {},
       {jar},
       {},
       "the VM option '-XX:ArchiveClassesAtExit=/a.jsa'"},
      {"an ahead-of-time cache",
       {"-XX:AOTCache=/a.aot"},
       {},
       {jar},
       {},
       "the VM option '-XX:AOTCache=/a.aot'"},
      {"options from a file",
       {"-XX:VMOptionsFile=/o"},
       {},
       {jar},
       {},
       "the VM option '-XX:VMOptionsFile=/o'"},
      {"an argument file", {"@/args"}, {}, {jar}, {}, "the VM option '@/args'"},
      {"JAVA_TOOL_OPTIONS",
       {},
       {"-Xmx1g -Xshare:off", "", ""},
       {jar},
       {},
       "JAVA_TOOL_OPTIONS holds '-Xshare:off'"},
      {"JDK_JAVA_OPTIONS",
       {},
       {"", "@/more", ""},
       {jar},
       {},
       "JDK_JAVA_OPTIONS holds '@/more'"},
      {"_JAVA_OPTIONS",
       {},
       {"", "", "-XX:DumpLoadedClassList=/l"},
       {jar},
       {},
       "_JAVA_OPTIONS holds '-XX:DumpLoadedClassList=/l'"},
      {"a directory on the class path",
       {},
       {},
       {jar, classes},
       {},
       "'" + classes + "' on the class path is a directory"},
      {"a directory on the boot class path",
       {},
       {},
       {jar},
       {classes},
       "'" + classes + "' on the class path is a directory"},
      {"a missing entry", {}, {}, {jar, dir / "missing.jar"}, {}, ""},
      {"no class path", {}, {}, {}, {jar}, "no class path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    launchParts launch;
    for (const std::string& o : c.options)
      launch.vmOptions.append(createStringCopy(o.c_str()));
    for (const std::string& e : c.classPath)
      launch.classPath.append(createStringCopy(e.c_str()));
    for (const std::string& e : c.bootPath)
      launch.bootPath.append(createStringCopy(e.c_str()));
    // The launch has no own file, so ownArchive is null and only classPath decides whether a class
    // path exists.
    EXPECT_EQ(c.refusal, cacheRefusal(launch.parts(), c.variables));
  }
}

// The background creation runs with the options that shape the archive,
// not with those that would act or write in the background, nor with
// system properties that change nothing archived: its command line is
// public, and the copyenv values are secrets.
TEST(startupCacheKey, keepsOnlyTheOptionsThatShapeTheArchive) {
  // None of these starts with "-D" except the class loader and jdk.module properties, and none
  // matches a dropped prefix or word.
  for (const char* kept : {"-Xmx64m", "-XX:+UseSerialGC",
                           "-XX:-UseCompressedOops", "--add-modules=java.sql",
                           "--enable-preview", "-Djava.system.class.loader=L",
                           "-Djdk.module.showModuleResolution=true",
                           "-Xbootclasspath/a:/b.jar", "-ea", "-Xss2m"})
    EXPECT_TRUE(shapesTheArchive(kept)) << kept;
  // "-Dx=1" and the copyenv property fall to mattersToTheArchive; "-version" matches a whole word;
  // the rest match prefixes.
  for (const char* left :
       {"-javaagent:/a.jar", "-agentlib:jdwp=transport=dt_socket",
        "-agentpath:/a.so", "-Xrunhprof", "-Xlog:gc:file=/gc.log",
        "-Xloggc:/gc.log", "-verbose:class", "-XX:StartFlightRecording=f.jfr",
        "-XX:ErrorFile=/e.log", "-XX:+HeapDumpOnOutOfMemoryError",
        "-XX:OnOutOfMemoryError=kill", "-splash:s.png", "-version", "-Dx=1",
        "-Dtavimor.copyenv.TOKEN=secret"})
    EXPECT_FALSE(shapesTheArchive(left)) << left;
}

// The files that jars' manifests add, as the runtime follows them: relative
// to the naming jar's directory or absolute, each jar read once (cycles and
// repeats too), the launcher's own file first, in the order found.
TEST(startupCacheKey, followsTheClassPathOfManifests) {
  // Static so that the lambda below can use it without a capture, which lets the lambda convert to
  // the plain function pointer jarClassPathReader.
  static std::map<std::string, std::vector<std::string>> manifests;
  manifests = {
      {"/app/own", {"lib/a.jar", "/opt/b.jar"}},
      {"/app/lib/a.jar", {"c.jar", "../own", "sub/d.jar"}},
      {"/opt/b.jar", {"e.jar", "/app/lib/a.jar"}},
      {"/app/lib/c.jar", {"a.jar"}},  // back to a jar named before
      {"/elsewhere/x.jar", {"b.jar"}},
  };
  // An unknown jar gives no entries, as a jar without a Class-Path attribute does.
  jarClassPathReader read = [](const std::string& jar) {
    auto found = manifests.find(jar);
    return found == manifests.end() ? std::vector<std::string>()
                                    : found->second;
  };
  launchParts launch;
  launch.own = "/app/own";
  launch.classPath.append(createStringCopy("/elsewhere/x.jar"));
  // Trace: own adds /app/lib/a.jar and /opt/b.jar; x.jar adds /elsewhere/b.jar; a.jar adds c.jar,
  // "/app/lib/../own" (paths are not normalized, so it is not /app/own) and sub/d.jar; b.jar adds
  // /opt/e.jar. c.jar's a.jar is already seen. Own and x.jar themselves are not in the result.
  EXPECT_EQ(
      (std::vector<std::string>{
          "/app/lib/a.jar", "/opt/b.jar", "/elsewhere/b.jar", "/app/lib/c.jar",
          "/app/lib/../own", "/app/lib/sub/d.jar", "/opt/e.jar"}),
      manifestClassPathFiles(launch.parts(), read));
}
