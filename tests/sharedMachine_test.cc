// A shared machine, end to end: another user (the attacker) plants files
// where a user (the victim) launches a program, and every user can read the
// command lines of everyone's processes. The attacker's files are made by a
// process of the attacker's own (setpriv), the victim's launch runs as the
// victim; a test skips when it is not root or when switching users is
// refused. Each launch must come out sound, and leave nothing behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/testSupport.h"
#include "util/pathText.h"

namespace {

const uid_t kAttacker = 4242;
const uid_t kVictim = 4343;

// Runs the shell command `command` as `user` (and the group of the same
// number, and no other group), as that user's own process would.
void asUser(uid_t user, const std::string& command) {
  std::string id = std::to_string(user);
  runResult result =
      runProgram({"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id,
                  "--clear-groups", "/bin/sh", "-c", command});
  ASSERT_EQ(0, result.status) << command << ": " << result.err;
}

// Single quotes around `text` for a shell command.
std::string shellQuoted(const std::string& text) {
  std::string result = "'";
  for (char c : text)
    result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Records its arguments, one per line, in "<its path>.args", and, for an
// argument file "@FILE", that file's lines in "<its path>.argfile". Prints
// nothing.
const char kStandInJava[] = R"(#!/bin/sh
: > "$0.args"
for a in "$@"; do
  printf '%s\n' "$a" >> "$0.args"
  case "$a" in
    @*) cat "${a#@}" > "$0.argfile" ;;
  esac
done
exit 0
)";

// The stand-in, also doing with the start-up cache options what the runtime
// does: a launch writes the class list that -XX:DumpLoadedClassList names
// and records its arguments; the background creation (-Xshare:dump) writes
// the archive that -XX:SharedArchiveFile names and records nothing.
const char kCachingJava[] = R"(#!/bin/sh
case " $* " in
  *" -Xshare:dump "*)
    for a in "$@"; do
      case "$a" in
        -XX:SharedArchiveFile=*) echo archive > "${a#*=}" ;;
      esac
    done
    exit 0 ;;
esac
: > "$0.args"
for a in "$@"; do
  printf '%s\n' "$a" >> "$0.args"
  case "$a" in
    -XX:DumpLoadedClassList=*) echo java/lang/Object > "${a#*=}" ;;
  esac
done
exit 0
)";

// The places of one scenario, in a scratch directory that every user can
// enter: "shared", everybody's to write to and sticky, as /tmp is;
// "victim" and "attacker", each user's own (the attacker's open to all, so
// that a program of the attacker's that the victim ran could leave its
// mark there).
struct sharedMachine {
  scratchDirectory dir;
  std::string shared = dir / "shared";
  std::string victim = dir / "victim";
  std::string attacker = dir / "attacker";
  // The launcher, as the victim copied it into the shared directory.
  std::string app = shared + "/app-download";
  // The victim's stand-in Java program.
  std::string java = victim + "/java";
  // The attacker's program: it leaves "<its path>.ran" when it runs.
  std::string evil = attacker + "/evil";
  std::string marker = "SHARED_MACHINE_MARKER=" + dir.path();

  sharedMachine() {
    chmod(dir.path().c_str(), 0755);
    mkdir(shared.c_str(), 01777);
    chmod(shared.c_str(), 01777);
    // The users' own directories, handed over to them.
    mkdir(victim.c_str(), 0755);
    chown(victim.c_str(), kVictim, kVictim);
    mkdir(attacker.c_str(), 0777);
    chmod(attacker.c_str(), 0777);
    chown(attacker.c_str(), kAttacker, kAttacker);
    writeFile(app, readFile(LAUNCHER_UNIX), 0755);
    chown(app.c_str(), kVictim, kVictim);
    write(kVictim, java, kStandInJava, "755");
    write(kAttacker, evil, "#!/bin/sh\n: > \"$0.ran\"\n", "755");
  }

  // Directives that start the victim's stand-in.
  std::string victimConfig(const std::string& more = "") const {
    return "javapath " + java + "\nmainclass e2e.echo.Main\nexportenv\n" + more;
  }
  // Directives that start the attacker's program.
  std::string attackerConfig() const {
    return "javapath " + evil + "\nmainclass x.Y\n";
  }
  // Writes `text` to `path` as `user`, with `mode`.
  void write(uid_t user, const std::string& path, const std::string& text,
             const char* mode = "644") const {
    asUser(user, "printf %s " + shellQuoted(text) + " > " + shellQuoted(path) +
                     " && chmod " + mode + " " + shellQuoted(path));
  }

  // Runs the victim's launch of the program with `args`.
  runResult launch(const std::vector<std::string>& args,
                   runOptions options = runOptions()) const {
    std::vector<std::string> argv{app};
    argv.insert(argv.end(), args.begin(), args.end());
    options.userId = kVictim;
    options.environment.push_back(marker);
    return runProgram(argv, options);
  }

  // The environment dumps in /tmp that this scenario's launches wrote.
  std::vector<std::string> dumpsLeft() const {
    std::vector<std::string> found;
    for (const std::string& path : environmentDumps())
      if (contains(readFile(path), marker)) found.push_back(path);
    return found;
  }
};

std::string refusal(const std::string& path, const std::string& reason,
                    bool directory = false) {
  return "Refusing to read the configuration " +
         std::string(directory ? "directory " : "") + "'" + path + "': it " +
         reason + ". " +
         (contains(reason, "writable")
              ? "If it is yours, run: chmod go-w '" + path + "'"
              : std::string(
                    "Only configurations of your own or of root are read.")) +
         "\n";
}

}  // namespace

// Configuration sources that another user wrote, or could have written,
// are refused before any directive is carried out; the victim's own, and
// root's, are read.
TEST(sharedMachine, configurationsOfOtherUsersAreRefused) {
  if (!canSwitchUsers()) GTEST_SKIP() << "cannot run processes as other users";
  struct scenario {
    const char* name;
    std::function<void(const sharedMachine&)> plant;
    std::vector<std::string> args;
    std::function<std::string(const sharedMachine&)> out;  // "" when it runs
  };
  const scenario scenarios[] = {
      {"another user's configuration beside the program, there first",
       [](const sharedMachine& m) {
         m.write(kAttacker, m.app + ".config", m.attackerConfig());
       },
       {},
       [](const sharedMachine& m) {
         return refusal(m.app + ".config", "belongs to user 4242");
       }},
      {"+CONFIG naming another user's file",
       [](const sharedMachine& m) {
         m.write(kAttacker, m.attacker + "/app.config", m.attackerConfig());
       },
       {"+CONFIG", "@ATTACKER@/app.config"},
       [](const sharedMachine& m) {
         return refusal(m.attacker + "/app.config", "belongs to user 4242");
       }},
      {"an include of another user's file",
       [](const sharedMachine& m) {
         m.write(kAttacker, m.attacker + "/part.config", m.attackerConfig());
         m.write(kVictim, m.app + ".config",
                 m.victimConfig("include " + m.attacker + "/part.config\n"));
       },
       {},
       [](const sharedMachine& m) {
         return refusal(m.attacker + "/part.config", "belongs to user 4242");
       }},
      {"an includedir of a directory everybody may write to",
       [](const sharedMachine& m) {
         m.write(kAttacker, m.shared + "/evil.config", m.attackerConfig());
         m.write(kVictim, m.app + ".config",
                 m.victimConfig("includedir " + m.shared + "\n"));
       },
       {},
       [](const sharedMachine& m) {
         return refusal(m.shared, "is writable by other users", true);
       }},
      {"the victim's configuration, writable by all and rewritten",
       [](const sharedMachine& m) {
         m.write(kVictim, m.app + ".config", m.victimConfig(), "666");
         asUser(kAttacker, "printf %s " + shellQuoted(m.attackerConfig()) +
                               " >> " + shellQuoted(m.app + ".config"));
       },
       {},
       [](const sharedMachine& m) {
         return refusal(m.app + ".config", "is writable by other users");
       }},
      {"another user's link to the victim's own configuration",
       [](const sharedMachine& m) {
         m.write(kVictim, m.victim + "/real.config", m.victimConfig());
         asUser(kAttacker, "ln -s " + shellQuoted(m.victim + "/real.config") +
                               " " + shellQuoted(m.app + ".config"));
       },
       {},
       [](const sharedMachine& m) {
         return refusal(m.app + ".config", "is a symbolic link of user 4242");
       }},
      {"the victim's own configuration in the shared directory",
       [](const sharedMachine& m) {
         m.write(kVictim, m.app + ".config", m.victimConfig());
       },
       {"a"},
       nullptr},
      {"the victim's own link to a configuration of root's",
       [](const sharedMachine& m) {
         writeFile(m.dir / "root.config", m.victimConfig("addparam root\n"));
         asUser(kVictim, "ln -s " + shellQuoted(m.dir / "root.config") + " " +
                             shellQuoted(m.app + ".config"));
       },
       {"a"},
       nullptr},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    sharedMachine machine;
    ASSERT_NO_FATAL_FAILURE(s.plant(machine));
    std::vector<std::string> args;
    for (std::string arg : s.args) {
      if (arg.rfind("@ATTACKER@", 0) == 0) arg.replace(0, 10, machine.attacker);
      args.push_back(arg);
    }

    runResult result = machine.launch(args);

    EXPECT_FALSE(fileExists(machine.evil + ".ran"));
    EXPECT_EQ(std::vector<std::string>{}, machine.dumpsLeft());
    EXPECT_EQ("", result.err);
    if (s.out) {
      EXPECT_EQ(254, result.status);
      EXPECT_EQ(s.out(machine), result.out);
      EXPECT_FALSE(fileExists(machine.java + ".args"));
    } else {
      EXPECT_EQ(0, result.status) << result.out;
      EXPECT_EQ("", result.out);
      EXPECT_TRUE(contains(readFile(machine.java + ".args"), "\na\n"));
    }
  }
}

namespace {

// The victim's runtime of Java 17 with the caching stand-in as its java,
// in `home`; returns the java program.
std::string makeCachingRuntime(const std::string& home) {
  asUser(kVictim, "mkdir -p " + shellQuoted(home + "/bin") + " && printf %s " +
                      shellQuoted("JAVA_VERSION=\"17.0.2\"\n") + " > " +
                      shellQuoted(home + "/release") + " && printf %s " +
                      shellQuoted(kCachingJava) + " > " +
                      shellQuoted(home + "/bin/java") + " && chmod 755 " +
                      shellQuoted(home + "/bin/java"));
  return home + "/bin/java";
}

// The cache directory that the default place holds for the program, in
// the user's cache directory `base`; "" when there is none.
std::string defaultCacheIn(const std::string& base) {
  std::vector<std::string> entries = directoryEntries(base);
  return entries.size() == 1 ? base + "/" + entries[0] : "";
}

// The directives of the victim's program with a start-up cache: the
// stand-in `java`, the application's jar in `jars` (by default the one
// that the victim wrote) and the "startupcache" directive with `cache`
// ("" for the default place).
std::string cachedConfig(const sharedMachine& m, const std::string& java,
                         const std::string& cache,
                         const std::string& jars = "") {
  return "javapath " + java + "\naddpath " + (jars.empty() ? m.victim : jars) +
         "/app.jar\nmainclass e2e.echo.Main\nstartupcache" +
         (cache.empty() ? "" : " " + cache) + "\n";
}

// The "+DEBUG" line of the start-up cache in `out`.
std::string cacheLine(const std::string& out) {
  for (const std::string& line : textLines(out))
    if (line.rfind("startup cache: ", 0) == 0) return line;
  return "<no cache line>";
}

}  // namespace

// What another user could have written is never handed to Java as a
// start-up cache, whatever the files hold: a cache directory of another
// user or one that others may write, the other user's XDG_CACHE_HOME, and,
// for root, the home that $HOME names instead of root's own.
TEST(sharedMachine, startupCacheFilesOfOtherUsersAreNotUsed) {
  if (!canSwitchUsers()) GTEST_SKIP() << "cannot run processes as other users";
  // Planted: the files of the victim's own cache, made in `source`,
  // copied by the attacker into `target` with the attacker's archive, and a
  // check file that matches it.
  // Each file is put in place by renaming, which a directory that the
  // attacker may write allows whoever owns the file there.
  auto plantCopy = [](const std::string& source, const std::string& target) {
    asUser(kAttacker,
           "for f in " + shellQuoted(source) +
               "/*.jsa; do t=" + shellQuoted(target) +
               "/${f##*/}; "
               "echo attacker > \"$t.new\" && mv -f \"$t.new\" \"$t\" && "
               "m=$(stat -c %.9Y \"$t\") && "
               "echo \"$(stat -c %s \"$t\") ${m%.*} $(expr \"${m#*.}\" + 0)\" "
               "> \"$t.ok.new\" && mv -f \"$t.ok.new\" \"$t.ok\"; done");
  };
  struct scenario {
    const char* name;
    // Prepares the launch and returns the "startupcache" argument ("" for
    // the default place); the victim's own cache lies in m.victim/own.
    std::function<std::string(const sharedMachine& m, runOptions* options)>
        plant;
    std::function<std::string(const sharedMachine& m)> traced;
    bool asRoot;
    // +DEBUG says why XDG_CACHE_HOME was passed over.
    bool passesOverXdg = false;
  };
  const scenario scenarios[] = {
      {"a directory that another user made writable by all and filled",
       [&](const sharedMachine& m, runOptions*) {
         std::string cache = m.shared + "/cache";
         asUser(kAttacker, "mkdir -m 777 " + shellQuoted(cache));
         plantCopy(m.victim + "/own", cache);
         return cache;
       },
       [](const sharedMachine& m) {
         return "startup cache: none ('" + m.shared +
                "/cache' belongs to user 4242)";
       },
       false},
      {"the victim's directory, writable by all, where the archive changed",
       [&](const sharedMachine& m, runOptions*) {
         std::string cache = m.victim + "/own";
         asUser(kVictim, "chmod 777 " + shellQuoted(cache));
         plantCopy(cache, cache);
         return cache;
       },
       [](const sharedMachine& m) {
         return "startup cache: none ('" + m.victim +
                "/own' is writable by other users)";
       },
       false},
      {"another user's XDG_CACHE_HOME",
       [](const sharedMachine& m, runOptions* options) {
         options->environment.push_back("XDG_CACHE_HOME=" + m.attacker);
         options->environment.push_back("HOME=" + m.victim);
         return std::string();
       },
       [](const sharedMachine& m) {
         return "startup cache: listing classes for " + m.victim +
                "/.cache/app-download-";
       },
       false, true},
      // The victim's own directory, but in one that the attacker owns
      // (sticky or not, its owner may rename it away and put a tree of
      // hers in its place after the checks): passed over for ~/.cache.
      {"the victim's XDG_CACHE_HOME in a directory of another user's",
       [](const sharedMachine& m, runOptions* options) {
         std::string sticky = m.attacker + "/sticky";
         asUser(kAttacker, "mkdir -m 1777 " + shellQuoted(sticky));
         asUser(kVictim, "mkdir -m 700 " + shellQuoted(sticky + "/cache"));
         options->environment.push_back("XDG_CACHE_HOME=" + sticky + "/cache");
         options->environment.push_back("HOME=" + m.victim);
         return std::string();
       },
       [](const sharedMachine& m) {
         return "startup cache: listing classes for " + m.victim +
                "/.cache/app-download-";
       },
       false, true},
      // A link that the attacker put where XDG_CACHE_HOME points, to a
      // directory of the victim's (so that she chooses where it leads):
      // passed over, where it made the launch fail.
      {"XDG_CACHE_HOME a symbolic link of another user's",
       [](const sharedMachine& m, runOptions* options) {
         asUser(kVictim, "mkdir -m 700 " + shellQuoted(m.victim + "/linked"));
         asUser(kAttacker, "ln -s " + shellQuoted(m.victim + "/linked") + " " +
                               shellQuoted(m.attacker + "/cache"));
         options->environment.push_back("XDG_CACHE_HOME=" + m.attacker +
                                        "/cache");
         options->environment.push_back("HOME=" + m.victim);
         return std::string();
       },
       [](const sharedMachine& m) {
         return "startup cache: listing classes for " + m.victim +
                "/.cache/app-download-";
       },
       false, true},
      {"root's launch with the victim's HOME",
       [](const sharedMachine& m, runOptions* options) {
         // The victim's own cache in the default place, valid for the
         // victim: root would use it if it went by $HOME.
         std::string java = m.victim + "/jdk/bin/java";
         m.write(kVictim, m.app + ".config", cachedConfig(m, java, ""));
         runOptions victims;
         victims.environment = {"HOME=" + m.victim};
         victims.unset = {"XDG_CACHE_HOME"};
         runResult listed = m.launch({}, victims);
         EXPECT_EQ(0, listed.status) << listed.out;
         std::string own = defaultCacheIn(m.victim + "/.cache");
         EXPECT_NE("", own);
         // The archive, its check file and the program's record.
         EXPECT_EQ(3u, settledCache(own).size());
         options->environment.push_back("HOME=" + m.victim);
         return std::string();
       },
       [](const sharedMachine&) {
         return std::string(
             "startup cache: listing classes for /root/.cache/app-download-");
       },
       true},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    if (s.asRoot && !canUnshareMounts()) continue;
    sharedMachine machine;
    std::string java = makeCachingRuntime(machine.victim + "/jdk");
    // The victim's first launch lists the classes, and the background
    // creation makes a cache of the victim's own from the list.
    machine.write(kVictim, machine.victim + "/app.jar", "jar");
    machine.write(kVictim, machine.app + ".config",
                  cachedConfig(machine, java, machine.victim + "/own"));
    runResult listing = machine.launch({});
    ASSERT_EQ(0, listing.status) << listing.out;
    ASSERT_EQ(2u, settledCache(machine.victim + "/own").size())
        << ::testing::PrintToString(directoryEntries(machine.victim + "/own"));

    runOptions options;
    options.unset = {"XDG_CACHE_HOME"};
    std::string cache = s.plant(machine, &options);
    // Root reads only root's configuration, and runs only root's files:
    // its own copies of the runtime and the jar.
    std::string launched = java;
    std::string jars;
    if (s.asRoot) {
      jars = machine.dir / "root";
      const char* copyAsRoot =
          "cp -R \"$0\" \"$1\" && chown -R 0:0 \"$1\" "
          "&& cp \"$2\" \"$1/app.jar\"";
      ASSERT_EQ(
          0, runProgram({"/bin/sh", "-c", copyAsRoot, machine.victim + "/jdk",
                         jars, machine.victim + "/app.jar"})
                 .status);
      launched = jars + "/bin/java";
    }
    std::string config = cachedConfig(machine, launched, cache, jars);
    unlink((machine.app + ".config").c_str());
    if (s.asRoot)
      writeFile(machine.app + ".config", config);
    else
      machine.write(kVictim, machine.app + ".config", config);
    runResult result;
    if (s.asRoot) {
      // Root's own home is a private scratch file system here, so that the
      // machine's is not touched.
      options.environment.push_back(machine.marker);
      result = runProgram(
          {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
           "mount -t tmpfs -o mode=0700 none /root && exec \"$0\" +DEBUG",
           machine.app},
          options);
    } else {
      result = machine.launch({"+DEBUG"}, options);
    }

    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(s.passesOverXdg,
              contains(result.out, "\ncache directory: XDG_CACHE_HOME '"))
        << result.out;
    EXPECT_EQ(0u, cacheLine(result.out).rfind(s.traced(machine), 0))
        << result.out;
    std::string args = readFile(launched + ".args");
    EXPECT_FALSE(contains(args, "-XX:SharedArchiveFile=")) << args;
    EXPECT_FALSE(contains(args, machine.attacker));
    // A creation that the launch started in the victim's default place
    // ends before the scenario's files go.
    std::string started = defaultCacheIn(machine.victim + "/.cache");
    if (!started.empty()) settledCache(started);
  }
}

namespace {

// The lines of `out` that start with `prefix`, without it.
std::vector<std::string> linesAfter(const std::string& out,
                                    const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : textLines(out))
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

}  // namespace

// "copyenv" values reach Java under their property names, and never stand
// on a command line, which every user can read in /proc/PID/cmdline: Java 9
// and later read them from an argument file that only the launched process
// holds open. The launcher still becomes Java where nothing is left to do.
TEST(sharedMachine, copyenvValuesStayOffTheCommandLine) {
  const std::string secret = "s3cr3t \"quoted\" $HOME";
  struct runtime {
    const char* name;
    const char* launcher;
    std::string javaHome;
    std::string more;  // directives
    bool becomesJava;  // the launcher's process is Java's
  };
  const runtime runtimes[] = {
      {"Java 17, replaced by Java", LAUNCHER_UNIX, javaHomeOf(JAVA_PROGRAM), "",
       true},
      {"Java 17, waiting for Java", LAUNCHER_UNIX, javaHomeOf(JAVA_PROGRAM),
       "exportenv\n", false},
      {"Java 25, replaced by Java", LAUNCHER_UNIX, kJava25Home, "", true},
      {"Java 17 in process", LAUNCHER_MAC, javaHomeOf(JAVA_PROGRAM), "", true},
  };
  for (const runtime& r : runtimes) {
    SCOPED_TRACE(r.name);
    if (!hasRuntime(r.javaHome, r.name)) continue;
    if (r.launcher == std::string(LAUNCHER_MAC) && LAUNCHER_SANITIZED) continue;
    scratchDirectory dir;
    std::string app = dir / "app";
    packExecutable(r.launcher, FIXTURE_DIR "/echoApp.jar",
                   "copyenv SECRET_TOKEN\nmainclass e2e.echo.Main\n" + r.more,
                   app);
    runOptions options;
    options.environment = {"JAVA_HOME=" + r.javaHome, "SECRET_TOKEN=" + secret};
    if (LAUNCHER_SANITIZED)
      leaveTheJavaVmOutOfTheLeakCheck(dir.path(), &options);

    runResult result = runProgram({app, "cmdline"}, options);

    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(std::vector<std::string>{secret},
              linesAfter(result.out, "prop tavimor.copyenv.SECRET_TOKEN="));
    std::vector<std::string> commandLine = linesAfter(result.out, "cmdline=");
    ASSERT_EQ(1u, commandLine.size()) << result.out;
    EXPECT_FALSE(contains(commandLine[0], "s3cr3t")) << commandLine[0];
    EXPECT_FALSE(contains(commandLine[0], "SECRET_TOKEN")) << commandLine[0];
    std::vector<std::string> parent = linesAfter(result.out, "parent=");
    ASSERT_EQ(1u, parent.size());
    EXPECT_EQ(r.becomesJava, parent[0] == std::to_string(getpid()))
        << parent[0];
  }
}

// A runtime of unknown version gets the argument file too; Java 8, which
// reads none, gets the values on its command line as before, and "+DEBUG"
// says so.
TEST(sharedMachine, copyenvOnRuntimesWithoutAKnownModernVersion) {
  struct scenario {
    const char* name;
    const char* release;  // "" for none
    bool argumentFile;
  };
  const scenario scenarios[] = {
      {"unknown version", "", true},
      {"Java 11", "JAVA_VERSION=\"11.0.2\"\n", true},
      {"Java 8", "JAVA_VERSION=\"1.8.0_392\"\n", false},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    scratchDirectory dir;
    mkdir((dir / "jdk").c_str(), 0755);
    mkdir((dir / "jdk/bin").c_str(), 0755);
    std::string java = dir / "jdk/bin/java";
    writeFile(java, kStandInJava, 0755);
    if (*s.release) writeFile(dir / "jdk/release", s.release);
    std::string app = dir / "app";
    writeFile(app, readFile(LAUNCHER_UNIX), 0755);
    writeFile(app + ".config", "javapath " + java +
                                   "\ncopyenv SECRET_TOKEN\nvmparam -Da=1\n"
                                   "mainclass e2e.echo.Main\n");
    runOptions options;
    options.environment = {"SECRET_TOKEN=line one\nline \"two\"",
                           "XDG_CONFIG_HOME=" + dir.path()};

    runResult result = runProgram({app, "+DEBUG", "p"}, options);

    EXPECT_EQ(0, result.status) << result.out << result.err;
    std::vector<std::string> args = textLines(readFile(java + ".args"));
    const std::string option =
        "-Dtavimor.copyenv.SECRET_TOKEN=line one\nline \"two\"";
    if (s.argumentFile) {
      ASSERT_EQ(6u, args.size()) << readFile(java + ".args");
      EXPECT_EQ(0u, args[0].rfind("@/proc/self/fd/", 0)) << args[0];
      EXPECT_EQ((std::vector<std::string>{
                    "-Da=1", "-Dtavimor.executable.path=" + app,
                    "-Dtavimor.vmoptions=" + dir / "app/app.vmoptions",
                    "e2e/echo/Main", "p"}),
                std::vector<std::string>(args.begin() + 1, args.end()));
      EXPECT_EQ(
          "\"-Dtavimor.copyenv.SECRET_TOKEN=line one\\nline \\\"two\\\"\"\n",
          readFile(java + ".argfile"));
      EXPECT_FALSE(contains(result.out, "copyenv: "));
    } else {
      EXPECT_TRUE(contains(readFile(java + ".args"), option + "\n"));
      // Said before the command line is echoed.
      EXPECT_EQ(
          0u, result.out.find(
                  "using config file " + app + ".config\njava runtime " + java +
                  " (8): javapath\ncopyenv: Java 8 reads no argument "
                  "files: the values stand on its command line, which "
                  "other users can read\n" +
                  java + " "))
          << result.out;
    }
  }
}

// A launcher installed set-user-ID or set-group-ID (or with file
// capabilities) would run with its owner's rights whatever Java the
// caller's environment names: it refuses with one line before it reads
// any of it. Here the attacker runs root's set-ID copy, with a
// configuration of root's beside it, and a JAVA_HOME of her own.
TEST(sharedMachine, aLauncherWithRaisedRightsRefusesToRun) {
  if (!canSwitchUsers()) GTEST_SKIP() << "cannot run processes as other users";
  // The leak check at the end of a sanitized program cannot examine a
  // process that the kernel keeps from being traced, as it keeps a set-ID
  // one: it fails the run.
  if (LAUNCHER_SANITIZED) GTEST_SKIP() << "no leak check of a set-ID program";
  const std::string refusal =
      "Refusing to run set-user-ID or set-group-ID: the caller's environment "
      "would choose the Java that runs with the rights of this program's "
      "owner. Remove the bits: chmod u-s,g-s on the program.\n";
  const bool hasSetcap = fileExists("/usr/sbin/setcap");
  struct scenario {
    const char* name;
    const char* launcher;
    const char* raise;  // the shell command that raises the copy "$0"
  };
  const scenario scenarios[] = {
      {"launcher-unix, set-user-ID root", LAUNCHER_UNIX, "chmod 4755 \"$0\""},
      {"launcher-unix, set-group-ID root", LAUNCHER_UNIX, "chmod 2755 \"$0\""},
      {"launcher-unix, a file capability", LAUNCHER_UNIX,
       "/usr/sbin/setcap cap_net_bind_service+ep \"$0\""},
      {"launcher-mac, set-user-ID root", LAUNCHER_MAC, "chmod 4755 \"$0\""},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    if (!hasSetcap && contains(s.raise, "setcap")) continue;
    sharedMachine machine;
    std::string app = machine.shared + "/setid-app";
    writeFile(app, readFile(s.launcher), 0755);
    writeFile(app + ".config", "mainclass x.Y\n");
    ASSERT_EQ(0, runProgram({"/bin/sh", "-c", s.raise, app}).status);
    std::string jdk = machine.attacker + "/jdk";
    asUser(kAttacker, "mkdir -p " + shellQuoted(jdk + "/bin") + " && ln -s " +
                          shellQuoted(machine.evil) + " " +
                          shellQuoted(jdk + "/bin/java"));
    runOptions options;
    options.userId = kAttacker;
    options.environment = {"JAVA_HOME=" + jdk, "PATH=" + jdk + "/bin"};

    runResult result = runProgram({app}, options);

    EXPECT_EQ(254, result.status) << result.out << result.err;
    EXPECT_EQ(refusal, result.out);
    EXPECT_FALSE(fileExists(machine.evil + ".ran"));
  }
}

namespace {

// The refusal to use `path` as `what` for `reason`; `writable` is the path
// whose write permission the message says to take away, "" for none.
std::string useRefusal(const std::string& what, const std::string& path,
                       const std::string& reason,
                       const std::string& writable = "") {
  return "Refusing to use the " + what + " '" + path + "': it " + reason +
         ". " +
         (writable.empty()
              ? std::string("Only files of your own or of root are used.")
              : "If it is yours, run: chmod go-w '" + writable + "'") +
         "\n";
}

}  // namespace

// What the victim's own configuration names for Java to load or run is
// trusted as a configuration is: a class path entry, an addjars directory
// and its jars, a javapath, which another user owns or could change or
// plant (in the directory that holds it, or where a missing one would be
// made), is refused before Java starts. The victim's own, even in a
// shared sticky directory, are used.
TEST(sharedMachine, classPathsAndJavaProgramsOfOtherUsersAreRefused) {
  if (!canSwitchUsers()) GTEST_SKIP() << "cannot run processes as other users";
  struct scenario {
    const char* name;
    // Plants files and returns the directives added to the victim's own.
    std::function<std::string(const sharedMachine&)> plant;
    std::function<std::string(const sharedMachine&)> out;  // null: it runs
    // When it runs: the class path Java gets ("" for none).
    std::function<std::string(const sharedMachine&)> classPath;
  };
  const scenario scenarios[] = {
      {"addjars of a directory that another user made beside the program",
       [](const sharedMachine& m) {
         asUser(kAttacker, "mkdir " + shellQuoted(m.shared + "/lib"));
         m.write(kAttacker, m.shared + "/lib/evil.jar", "jar");
         return std::string("addjars lib\n");
       },
       [](const sharedMachine& m) {
         return useRefusal("class path directory", m.shared + "/lib",
                           "belongs to user 4242");
       },
       nullptr},
      {"a jar that another user put in the victim's directory open to all",
       [](const sharedMachine& m) {
         asUser(kVictim, "mkdir -m 777 " + shellQuoted(m.victim + "/lib"));
         m.write(kAttacker, m.victim + "/lib/evil.jar", "jar");
         return "addjars " + m.victim + "/lib\n";
       },
       [](const sharedMachine& m) {
         return useRefusal("class path directory", m.victim + "/lib",
                           "is writable by other users", m.victim + "/lib");
       },
       nullptr},
      {"another user's jar in the victim's own addjars directory",
       [](const sharedMachine& m) {
         asUser(kVictim, "mkdir " + shellQuoted(m.victim + "/lib"));
         m.write(kVictim, m.victim + "/lib/a.jar", "jar");
         writeFile(m.victim + "/lib/b.jar", "jar");
         chown((m.victim + "/lib/b.jar").c_str(), kAttacker, kAttacker);
         return "addjars " + m.victim + "/lib\n";
       },
       [](const sharedMachine& m) {
         return useRefusal("class path entry", m.victim + "/lib/b.jar",
                           "belongs to user 4242");
       },
       nullptr},
      {"the victim's jar in a directory that others may rename it in",
       [](const sharedMachine& m) {
         std::string open = m.dir / "open";
         mkdir(open.c_str(), 0777);
         chmod(open.c_str(), 0777);
         m.write(kVictim, open + "/app.jar", "jar");
         return "addpath " + open + "/app.jar\n";
       },
       [](const sharedMachine& m) {
         return useRefusal("class path entry", m.dir / "open/app.jar",
                           "lies in '" + m.dir / "open" +
                               "', which is writable by other users",
                           m.dir / "open");
       },
       nullptr},
      {"a missing jar where another user may put one",
       [](const sharedMachine&) { return std::string("addpath lib/x.jar\n"); },
       [](const sharedMachine& m) {
         return useRefusal("class path entry", m.shared + "/lib/x.jar",
                           "is missing, and '" + m.shared +
                               "', where it would be made, is writable by "
                               "other users");
       },
       nullptr},
      {"another user's jar on the boot class path",
       [](const sharedMachine& m) {
         m.write(kAttacker, m.attacker + "/boot.jar", "jar");
         return "addbootpath " + m.attacker + "/boot.jar\n";
       },
       [](const sharedMachine& m) {
         return useRefusal("boot class path entry", m.attacker + "/boot.jar",
                           "belongs to user 4242");
       },
       nullptr},
      {"another user's link to the victim's jar",
       [](const sharedMachine& m) {
         m.write(kVictim, m.victim + "/real.jar", "jar");
         asUser(kAttacker, "ln -s " + shellQuoted(m.victim + "/real.jar") +
                               " " + shellQuoted(m.shared + "/app.jar"));
         return std::string("addpath app.jar\n");
       },
       [](const sharedMachine& m) {
         return useRefusal("class path entry", m.shared + "/app.jar",
                           "is a symbolic link of user 4242");
       },
       nullptr},
      {"a javapath of another user's program",
       [](const sharedMachine& m) { return "javapath " + m.evil + "\n"; },
       [](const sharedMachine& m) {
         return useRefusal("Java program", m.evil, "belongs to user 4242");
       },
       nullptr},
      {"a relative javapath beside the program, made by another user",
       [](const sharedMachine& m) {
         asUser(kAttacker, "mkdir -p " + shellQuoted(m.shared + "/jre/bin") +
                               " && cp " + shellQuoted(m.evil) + " " +
                               shellQuoted(m.shared + "/jre/bin/java"));
         return std::string("javapath jre/bin/java\n");
       },
       [](const sharedMachine& m) {
         return useRefusal("Java program", m.shared + "/jre/bin/java",
                           "belongs to user 4242");
       },
       nullptr},
      {"the victim's own jar in the shared sticky directory",
       [](const sharedMachine& m) {
         m.write(kVictim, m.shared + "/app.jar", "jar");
         return std::string("addpath app.jar\n");
       },
       nullptr, [](const sharedMachine& m) { return m.shared + "/app.jar"; }},
      {"the victim's own addjars directory, a jar of root's in it",
       [](const sharedMachine& m) {
         asUser(kVictim, "mkdir " + shellQuoted(m.victim + "/lib"));
         m.write(kVictim, m.victim + "/lib/a.jar", "jar");
         writeFile(m.victim + "/lib/b.jar", "jar");
         return "addjars " + m.victim + "/lib\n";
       },
       nullptr,
       [](const sharedMachine& m) {
         return m.victim + "/lib/a.jar:" + m.victim + "/lib/b.jar";
       }},
      {"a missing addjars directory beside the program",
       [](const sharedMachine&) { return std::string("addjars lib\n"); },
       nullptr, [](const sharedMachine&) { return std::string(); }},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    sharedMachine machine;
    std::string more = s.plant(machine);
    // The victim's javapath comes first: a later one replaces it.
    machine.write(kVictim, machine.app + ".config", machine.victimConfig(more));

    runResult result = machine.launch({"a"});

    EXPECT_FALSE(fileExists(machine.evil + ".ran"));
    EXPECT_FALSE(fileExists(machine.shared + "/jre/bin/java.ran"));
    EXPECT_EQ("", result.err);
    if (s.out) {
      EXPECT_EQ(254, result.status);
      EXPECT_EQ(s.out(machine), result.out);
      EXPECT_FALSE(fileExists(machine.java + ".args"));
    } else {
      EXPECT_EQ(0, result.status) << result.out;
      std::vector<std::string> args =
          textLines(readFile(machine.java + ".args"));
      std::string classPath = s.classPath(machine);
      if (classPath.empty()) {
        EXPECT_EQ(args.end(), std::find(args.begin(), args.end(), "-cp"));
      } else {
        ASSERT_LE(2u, args.size());
        EXPECT_EQ((std::vector<std::string>{"-cp", classPath}),
                  std::vector<std::string>(args.begin(), args.begin() + 2));
      }
    }
  }
}
