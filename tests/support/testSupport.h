// Helpers shared by the unit and end-to-end tests.
#ifndef LAUNCHER_TESTS_SUPPORT_TESTSUPPORT_H
#define LAUNCHER_TESTS_SUPPORT_TESTSUPPORT_H

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "util/processGlobals.h"
#include "util/stringArray.h"

// A new directory under /tmp, removed with everything in it on destruction.
class scratchDirectory {
 public:
  scratchDirectory();
  ~scratchDirectory();
  scratchDirectory(const scratchDirectory&) = delete;
  scratchDirectory& operator=(const scratchDirectory&) = delete;
  // The canonical path of the directory.
  const std::string& path() const { return root; }
  // `name` joined to the directory.
  std::string operator/(const std::string& name) const;

 private:
  std::string root;
};

void writeFile(const std::string& path, const std::string& content,
               int mode = 0644);
std::string readFile(const std::string& path);
// The names in the directory `path` but "." and "..", sorted; none when it
// cannot be read.
std::vector<std::string> directoryEntries(const std::string& path);
bool fileExists(const std::string& path);

// The canonical form of `path` (links resolved), or "" when it cannot be
// resolved.
std::string canonicalPath(const std::string& path);

// The home directory of the Java runtime whose program `javaProgram` is
// (links followed): the directory above its "bin".
std::string javaHomeOf(const std::string& javaProgram);

// The home of the Java 25 runtime that the tests run on besides the
// build's own JDK: the build's LAUNCHER_JAVA25_HOME. It may be missing;
// the cases that need it ask hasRuntime first.
extern const char kJava25Home[];

// True when `home` holds a Java runtime (an executable bin/java); else
// prints a "[ SKIPPED  ] <what>: no Java runtime at <home>" line, so that
// the run says what it passed over.
bool hasRuntime(const std::string& home, const std::string& what);

// The path of the minimal Debian root `name` of the release `suite` with
// `packages`, made by scripts/debianRoot (once: it is cached); "" when it
// cannot be had (not root, no network), after a "[ SKIPPED  ]" line that
// says why.
std::string debianRoot(const std::string& name, const std::string& suite,
                       const std::vector<std::string>& packages = {});

// True when `text` holds `part`.
bool contains(const std::string& text, const std::string& part);

// Waits until `reached` holds, testing it every 20 ms; returns false when
// it still does not after `seconds`, a bound that only stops a stalled
// machine.
bool waitFor(const std::function<bool()>& reached, int seconds = 300);

// Waits until the background creation in the start-up cache directory
// `directory` has ended: the check file of an archive whose key is not
// `previousKey` ("" for any) is there, and no class list or creation
// marker is left. Returns the directory's entries then, or whatever they
// are after three minutes, a bound that only stops a stalled machine.
std::vector<std::string> settledCache(const std::string& directory,
                                      const std::string& previousKey = "");

// The elements of `list` in order, a null element as "<null>". Inline, as
// the launcher code it reads comes with the test program's own library.
inline std::vector<std::string> contents(const stringArray& list) {
  std::vector<std::string> result;
  for (int i = 0; i < list.size(); i++)
    result.push_back(list[i] ? list[i] : "<null>");
  return result;
}

// Sets "+DEBUG" tracing (`debug`) to `value` for the lifetime of the
// object, and off again afterwards.
class debugTrace {
 public:
  explicit debugTrace(int value = 1) { debug = value; }
  ~debugTrace() { debug = 0; }
  debugTrace(const debugTrace&) = delete;
  debugTrace& operator=(const debugTrace&) = delete;
};

// Restores the process environment, as it was when constructed, on
// destruction.
class savedEnvironment {
 public:
  savedEnvironment();
  ~savedEnvironment();
  savedEnvironment(const savedEnvironment&) = delete;
  savedEnvironment& operator=(const savedEnvironment&) = delete;

 private:
  std::vector<std::string> saved;
};

// The first bytes of a PNG image of `width` x `height` pixels: its
// signature and header chunk, all that its size is read from.
std::string pngHeaderOf(uint32_t width, uint32_t height);

// Runs `fn`; returns the owned message string it threw (freeing it), or
// "<nothing thrown>".
std::string thrownMessage(const std::function<void()>& fn);

struct runResult {
  int status;  // exit status, or 128 + N when signal N ended the program
  std::string out;
  std::string err;
};

struct runOptions {
  std::vector<std::string> environment;  // NAME=VALUE added or replaced
  std::vector<std::string> unset;        // names removed
  std::string directory;                 // working directory, "" for ours
  std::string input;                     // standard input
  int timeoutSeconds = 120;              // killed (SIGKILL) after this
  int userId = -1;  // >= 0: run as this user and group (needs root)
  std::vector<int> ignoredSignals;  // started with these signals ignored
};

// True when this test process may run processes as other users (it is root
// and setpriv can switch to another user); asked once.
bool canSwitchUsers();

// True when this test process may run processes in a mount namespace of
// their own (unshare -m), to mount over a directory only there (a tmpfs
// over /mnt is tried); asked once.
bool canUnshareMounts();

// Options that find the build's JDK through JAVA_HOME.
runOptions withJavaHome();

// Options that find the build's JDK through PATH, JAVA_HOME unset, as a
// user without JAVA_HOME would.
runOptions withJavaOnPath();

// The launcher-unix that the tests run: the built one (fully static where
// the build links it so), or, with LAUNCHER_VALGRIND set in this process's
// environment, its twin from the same sources that links the C library
// dynamically, since valgrind reports false errors inside a static one.
const char* launcherUnixProgram();
#define LAUNCHER_UNIX launcherUnixProgram()

// Runs argv[0] with the arguments `argv` (argv[0] is also passed as the
// program's argument 0) and collects its output.
//
// With LAUNCHER_VALGRIND set in the program's environment, a launcher-unix
// copy (an ELF program in a scratch directory, or one named launcher-unix
// or launcher-unix-dynamic, that does not link the Java VM) started with
// itself as argument 0 runs under valgrind's memcheck instead: a memory error
// or a definite leak ends it with status 86 and the report is in `err`.
runResult runProgram(const std::vector<std::string>& argv,
                     const runOptions& options = runOptions());

// Like runProgram, but argument 0 is `argv0` while `program` is executed.
runResult runProgramAs(const std::string& program,
                       const std::vector<std::string>& argv,
                       const runOptions& options = runOptions());

// For a run of the in-process launcher in the sanitizer build: leaves the
// Java VM out of the leak check. The VM and the zlib it uses keep blocks
// that they never free before the process ends (suppressed through a file
// written into `dir`), and LeakSanitizer cannot read the dynamic
// thread-local storage of a VM library loaded at run time (its scan of it
// crashes), so thread-local storage is not scanned; the dynamic loader's
// list of libraries loaded for all, which only it references from there,
// is suppressed too.
void leaveTheJavaVmOutOfTheLeakCheck(const std::string& dir,
                                     runOptions* options);

// Writes `out`: the bytes of `launcher`, then the ZIP archive `jar` whose
// (empty) comment is replaced by `comment`. Mode 0755.
void packExecutable(const std::string& launcher, const std::string& jar,
                    const std::string& comment, const std::string& out);

// Sends what the process writes to `fd` into the file `path` until finish()
// or destruction, which restore the descriptor.
class capturedOutput {
 public:
  capturedOutput(int fd, const std::string& path);
  ~capturedOutput();
  capturedOutput(const capturedOutput&) = delete;
  capturedOutput& operator=(const capturedOutput&) = delete;
  // Restores the descriptor and returns what was written.
  std::string finish();

 private:
  int fd;
  std::string path;
  int saved;
};

// A TCP socket on a free port of 127.0.0.1. Listening, it stands for a
// running instance whose connections wait in the backlog; not listening, it
// keeps the port taken, so that a connection there is refused.
class localSocket {
 public:
  explicit localSocket(bool listening);
  ~localSocket();
  localSocket(const localSocket&) = delete;
  localSocket& operator=(const localSocket&) = delete;

  int getPort() const { return port; }
  int descriptor() const { return fd; }
  // The messages of the connections made so far, in the order they were
  // made; each is read to its end.
  std::vector<std::string> messages();

 private:
  int fd;
  int port = 0;
};

// The names of the environment dump files now in /tmp.
std::set<std::string> environmentDumps();

// Environment dump files in /tmp whose content holds `marker`: those of
// launches that ran with the marker in their environment. Other tests may
// create and delete dumps at the same time, so only the marker tells ours.
std::vector<std::string> dumpsWith(const std::string& marker);

#endif
