/*
 * Gives the tests their file, process and socket helpers: scratch directories and files, a child
 * runner that pipes standard input, output and error, archive packing, environment snapshots and
 * captured output. runProgram and runProgramAs build the child's environment from this process's
 * environ merged with runOptions, may put valgrind in front of a launcher-unix copy, then fork,
 * exec and drain both output pipes under a deadline. Several helpers touch process-wide state:
 * environ, the standard descriptors, the SIGPIPE disposition, and function-local statics in
 * canSwitchUsers and canUnshareMounts that keep their first probe's answer for the whole run.
 */
#include "tests/support/testSupport.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <glob.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

std::string canonicalPath(const std::string& path) {
  // With a null buffer realpath allocates the result, which is copied and then freed; a path that
  // does not exist fails and gives "".
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return "";
  std::string result(resolved);
  free(resolved);
  return result;
}

std::string javaHomeOf(const std::string& javaProgram) {
  std::string program = canonicalPath(javaProgram);
  // A path that cannot be resolved is used as given.
  if (program.empty()) program = javaProgram;
  // Cuts at the last "/bin/java": "/opt/jdk/bin/java" gives "/opt/jdk". Without "/bin/java", rfind
  // gives npos and substr keeps the whole path.
  return program.substr(0, program.rfind("/bin/java"));
}

scratchDirectory::scratchDirectory() {
  // mkdtemp replaces the six X's in place, so the pattern has to be a writable array.
  char pattern[] = "/tmp/launcher-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  // Kept canonical so that paths joined to it compare equal to realpath results.
  root = canonicalPath(pattern);
}

// nftw calls this for each entry. The chmod lets a test's read-only or unreadable entry be
// removed. Returning 0 whatever fails keeps the walk going.
static int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  chmod(path, 0700);
  remove(path);
  return 0;
}

scratchDirectory::~scratchDirectory() {
  // Directories made unreadable by a test are opened up first.
  chmod(root.c_str(), 0700);
  // FTW_DEPTH visits a directory's contents before the directory, so it is empty by its own
  // remove. FTW_PHYS removes symbolic links themselves instead of following them out of the tree.
  nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The name is joined as given: root "/tmp/launcher-test-abc123" and "x" give
// "/tmp/launcher-test-abc123/x".
std::string scratchDirectory::operator/(const std::string& name) const {
  return root + "/" + name;
}

void writeFile(const std::string& path, const std::string& content, int mode) {
  // trunc replaces an existing file. Nothing is thrown when opening or writing fails.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  file.close();
  // The mode is set after writing, so it holds whatever the umask was, and a mode without write
  // permission does not stop the write.
  chmod(path.c_str(), mode);
}

std::string readFile(const std::string& path) {
  // A file that cannot be opened yields "".
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

void leaveTheJavaVmOutOfTheLeakCheck(const std::string& dir,
                                     runOptions* options) {
  std::string suppressions = dir + "/lsan.supp";
  writeFile(suppressions,
            "leak:libjvm.so\nleak:libz.so\nleak:add_to_global_resize\n");
  // use_tls=0 stops the scan of thread-local storage, and print_suppressions=0 keeps the list of
  // matched suppressions out of the program's error output.
  options->environment.push_back("LSAN_OPTIONS=suppressions=" + suppressions +
                                 ":print_suppressions=0:use_tls=0");
}

std::vector<std::string> directoryEntries(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // Sorted because readdir order depends on the file system, so tests can compare lists directly.
  std::sort(names.begin(), names.end());
  return names;
}

bool fileExists(const std::string& path) {
  struct stat status;
  // lstat, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &status) == 0;
}

savedEnvironment::savedEnvironment() {
  // The entries are copied now, because later setenv and unsetenv calls change what environ holds.
  // The null check covers an environ that clearenv has emptied.
  for (char** entry = environ; entry && *entry; entry++)
    saved.push_back(*entry);
}

savedEnvironment::~savedEnvironment() {
  // Clearing first also drops variables a test added, not only the ones it changed.
  clearenv();
  for (const std::string& entry : saved) {
    size_t equals = entry.find('=');
    // An entry without '=' cannot be given to setenv.
    if (equals == std::string::npos) continue;
    // The value is everything after the first '=', so "A=b=c" restores A to "b=c".
    setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
  }
}

std::string pngHeaderOf(uint32_t width, uint32_t height) {
  // The explicit length 16 keeps the embedded zero bytes, where a C-string constructor would stop
  // at the first one.
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // Each size is appended big-endian: a width of 640 adds the bytes 00 00 02 80.
  for (uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes += (char)(value >> shift & 0xff);
  // After the two sizes, 13 zero bytes fill out the rest.
  return bytes + std::string(13, '\0');
}

// Only a thrown char pointer is caught; any other exception passes to the caller. delete[] relies
// on the thrower having allocated the message with new[].
std::string thrownMessage(const std::function<void()>& fn) {
  try {
    fn();
  } catch (char* message) {
    std::string text(message);
    delete[] message;
    return text;
  }
  return "<nothing thrown>";
}

namespace {

// True when `environment` (NAME=VALUE entries) sets `name` to a non-empty
// value.
bool setsVariable(const std::vector<std::string>& environment,
                  const std::string& name) {
  // The length test needs at least one character after '=', so "NAME=" counts as unset. The '='
  // test keeps "NAMEX=1" from matching NAME.
  for (const std::string& entry : environment)
    if (entry.size() > name.size() + 1 &&
        entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
      return true;
  return false;
}

// A copy of launcher-unix: an ELF program in a scratch directory, or the
// built one or its twin, that does not link the Java VM as launcher-mac does
// (the VM is far too slow and noisy under valgrind).
bool isLauncherUnixCopy(const std::string& program) {
  // For a path without '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is the
  // name.
  std::string name = program.substr(program.rfind('/') + 1);
  // rfind from position 0 is a prefix test.
  if (program.rfind("/tmp/launcher-test-", 0) != 0 && name != "launcher-unix" &&
      name != "launcher-unix-dynamic")
    return false;
  // The whole file is read: it must start with the ELF magic, and "libjvm" may appear nowhere in
  // it.
  std::string content = readFile(program);
  return content.compare(0, 4, "\177ELF") == 0 &&
         content.find("libjvm") == std::string::npos;
}

std::string findOnPath(const std::string& name) {
  const char* value = getenv("PATH");
  // With PATH unset, this default list is searched.
  std::string list = value ? value : "/usr/bin:/bin";
  for (size_t start = 0;;) {
    size_t colon = list.find(':', start);
    std::string dir = list.substr(
        start, colon == std::string::npos ? std::string::npos : colon - start);
    // An empty element, as in "a::b" or a leading ':', means the current directory.
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    // "" once the last element has failed.
    if (colon == std::string::npos) return "";
    start = colon + 1;
  }
}

}  // namespace

const char* launcherUnixProgram() {
  const char* valgrind = getenv("LAUNCHER_VALGRIND");
  // An empty LAUNCHER_VALGRIND selects the built program.
  return valgrind && *valgrind ? LAUNCHER_UNIX_TWIN : LAUNCHER_UNIX_BUILT;
}

runResult runProgram(const std::vector<std::string>& argv,
                     const runOptions& options) {
  // argv must not be empty: argv[0] is read unchecked.
  return runProgramAs(argv[0], argv, options);
}

runResult runProgramAs(const std::string& program,
                       const std::vector<std::string>& argv,
                       const runOptions& options) {
  std::vector<std::string> environment;
  // An inherited entry is dropped when its name is in unset or is set again in environment. The
  // additions are appended afterwards, so an added value replaces the inherited one.
  for (char** entry = environ; *entry; entry++) {
    std::string text(*entry);
    std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& removed : options.unset)
      if (removed == name) replaced = true;
    for (const std::string& added : options.environment)
      if (added.substr(0, added.find('=')) == name) replaced = true;
    if (!replaced) environment.push_back(text);
  }
  for (const std::string& added : options.environment)
    environment.push_back(added);

  // Valgrind passes the program's path as its argument 0, so only a
  // program started under its own path can run under it unchanged.
  std::string executed = program;
  std::vector<std::string> arguments = argv;
  // Only the child's environment counts here, not this process's. argv[0] must equal the executed
  // path.
  if (setsVariable(environment, "LAUNCHER_VALGRIND") && !argv.empty() &&
      argv[0] == program && isLauncherUnixCopy(program)) {
    executed = findOnPath("valgrind");
    if (executed.empty())
      throw std::runtime_error("LAUNCHER_VALGRIND is set, valgrind is missing");
    // No gdb server: it would leave its pipes in /tmp when a test kills the
    // program.
    arguments = {executed,
                 "--quiet",
                 "--vgdb=no",
                 "--error-exitcode=86",
                 "--leak-check=full",
                 "--errors-for-leak-kinds=definite",
                 "--show-leak-kinds=definite",
                 program};
    // The remaining arguments follow the program's path, so valgrind passes them on to it.
    arguments.insert(arguments.end(), argv.begin() + 1, argv.end());
  }

  // These pointers point into arguments and environment, which stay alive in this scope until
  // execve.
  std::vector<char*> args, env;
  for (const std::string& a : arguments)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment)
    env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  int in[2], out[2], err[2];
  // O_CLOEXEC closes the unused pipe ends in the child on exec. dup2 clears the flag on
  // descriptors 0, 1 and 2, so those stay open.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  // Flushes stdio so output buffered before the fork is not written twice, once by each process.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // A failed chdir or identity switch ends the child with status 126 and no message.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
      _exit(126);
    // Ignored signals stay ignored across execve.
    for (int ignored : options.ignoredSignals) signal(ignored, SIG_IGN);
    // Supplementary groups are dropped first, and setgid comes before setuid, because after setuid
    // the process may no longer change its group.
    if (options.userId >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(options.userId) != 0 ||
         setuid(options.userId) != 0))
      _exit(126);
    execve(executed.c_str(), args.data(), env.data());
    // Reached only when execve failed; the message goes into the err pipe.
    dprintf(2, "exec %s: %s\n", executed.c_str(), strerror(errno));
    _exit(126);
  }
  // The parent closes the child's ends, so each read end reaches end of file once every process
  // holding the write end has closed it.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // With SIGPIPE ignored, writing input to a child that has already exited gives an error instead
  // of killing this process. It stays ignored afterwards.
  signal(SIGPIPE, SIG_IGN);
  if (!options.input.empty() &&
      write(in[1], options.input.data(), options.input.size()) < 0) {
  }
  // Closing the write end gives the child end of file on standard input.
  close(in[1]);

  runResult result{0, "", ""};
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  time_t deadline = time(nullptr) + options.timeoutSeconds;
  bool killed = false;
  while (open > 0) {
    // poll wakes at least once a second, so the deadline is checked even while the child is
    // silent.
    int ready = poll(fds, 2, 1000);
    if (ready < 0 && errno != EINTR) break;
    // Past the deadline the child gets SIGKILL once, and reading goes on until both pipes close.
    // With timeoutSeconds 120 the kill comes after more than 120 seconds, and the status becomes
    // 128 + 9 = 137.
    if (time(nullptr) > deadline && !killed) {
      kill(pid, SIGKILL);
      killed = true;
    }
    for (int i = 0; i < 2; i++) {
      // A closed stream has fd -1, which poll skips. POLLHUP is handled too, so that the final
      // read returns 0 and closes the stream.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, n);
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        open--;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // exit(3) gives 3; SIGKILL gives 137, as shells report it.
  result.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void packExecutable(const std::string& launcher, const std::string& jar,
                    const std::string& comment, const std::string& out) {
  std::string archive = readFile(jar);
  // With no comment, the end record is the last 22 bytes, so its signature sits exactly 22 bytes
  // from the end and its last two bytes (the comment length) are zero.
  if (archive.size() < 22 ||
      archive.compare(archive.size() - 22, 4, "PK\x05\x06") != 0 ||
      archive[archive.size() - 2] != 0 || archive[archive.size() - 1] != 0)
    throw std::runtime_error("not an archive without comment: " + jar);
  // The comment length is stored little-endian: a 300-byte comment gives 0x2c, then 0x01.
  archive[archive.size() - 2] = (char)(comment.size() & 0xff);
  archive[archive.size() - 1] = (char)(comment.size() >> 8);
  // The archive's offsets are left as they were, so they count from the start of the archive, not
  // of the combined file.
  writeFile(out, readFile(launcher) + archive + comment, 0755);
}

std::set<std::string> environmentDumps() {
  std::set<std::string> names;
  glob_t found;
  // No match makes glob fail and leaves the set empty. globfree runs only after a successful glob.
  if (glob("/tmp/tavimor-envdump-*", 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; i++) names.insert(found.gl_pathv[i]);
    globfree(&found);
  }
  return names;
}

const char kJava25Home[] = JAVA25_HOME;

bool hasRuntime(const std::string& home, const std::string& what) {
  if (access((home + "/bin/java").c_str(), X_OK) == 0) return true;
  printf("[ SKIPPED  ] %s: no Java runtime at %s\n", what.c_str(),
         home.c_str());
  return false;
}

std::string debianRoot(const std::string& name, const std::string& suite,
                       const std::vector<std::string>& packages) {
  std::vector<std::string> argv = {
      "/bin/bash", LAUNCHER_SOURCE_DIR "/scripts/debianRoot", name, suite};
  argv.insert(argv.end(), packages.begin(), packages.end());
  runOptions options;
  options.timeoutSeconds = 1800;  // made once, downloaded from the network
  runResult made = runProgram(argv, options);
  // The root's path is the first line the script prints. It counts only when the script succeeded
  // and root/bin/sh is executable.
  std::string root = made.out.substr(0, made.out.find('\n'));
  if (made.status == 0 && access((root + "/bin/sh").c_str(), X_OK) == 0)
    return root;
  printf("[ SKIPPED  ] the Debian root %s: %s\n", name.c_str(),
         made.err.c_str());
  return "";
}

bool canSwitchUsers() {
  // A process that is not root returns before the probe. The static is initialized once, on the
  // first call as root, and reused afterwards.
  if (geteuid() != 0) return false;
  static const bool works =
      runProgram({"/usr/bin/setpriv", "--reuid=4242", "--regid=4242",
                  "--clear-groups", "/bin/true"})
          .status == 0;
  return works;
}

bool canUnshareMounts() {
  if (geteuid() != 0) return false;
  // The namespace alone is not enough: a container may refuse the mount.
  static const bool works = runProgram({"/usr/bin/unshare", "-m", "/bin/mount",
                                        "-t", "tmpfs", "none", "/mnt"})
                                .status == 0;
  return works;
}

runOptions withJavaHome() {
  runOptions options;
  // JAVA_PROGRAM comes from the build; javaHomeOf derives the JDK's home from it.
  options.environment = {"JAVA_HOME=" + javaHomeOf(JAVA_PROGRAM)};
  return options;
}

runOptions withJavaOnPath() {
  runOptions options;
  const char* path = getenv("PATH");
  // The JDK's bin comes first, so its java wins over any other on the inherited PATH.
  options.environment = {"PATH=" + javaHomeOf(JAVA_PROGRAM) +
                         "/bin:" + (path ? path : "/usr/bin:/bin")};
  options.unset = {"JAVA_HOME"};
  return options;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool waitFor(const std::function<bool()>& reached, int seconds) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!reached()) {
    // Tested only after reached fails, so reached always runs at least once and a first true
    // returns at once, even with 0 seconds.
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(20000);
  }
  return true;
}

std::vector<std::string> settledCache(const std::string& directory,
                                      const std::string& previousKey) {
  std::vector<std::string> files;
  waitFor(
      [&] {
        files = directoryEntries(directory);
        bool archive = false, working = false;
        for (const std::string& name : files) {
          // A check file is a 16-character key followed by ".jsa.ok". With previousKey "",
          // comparing 16 characters against "" is never equal, so any archive counts.
          if (name.size() > 16 && name.substr(16) == ".jsa.ok" &&
              name.compare(0, 16, previousKey) != 0)
            archive = true;
          if (contains(name, ".classlist") || contains(name, ".creating"))
            working = true;
        }
        return archive && !working;
      },
      180);
  return files;
}

capturedOutput::capturedOutput(int fd, const std::string& path)
    : fd(fd), path(path) {
  // Flushes stdio so that output buffered earlier goes to the old target, not the file.
  fflush(nullptr);
  // A duplicate of the original target, kept to put it back.
  saved = dup(fd);
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  dup2(file, fd);
  close(file);
}

capturedOutput::~capturedOutput() { finish(); }

std::string capturedOutput::finish() {
  // saved is -1 once restored, so a second call, such as the destructor's after finish(), only
  // rereads the file.
  if (saved >= 0) {
    fflush(nullptr);
    dup2(saved, fd);
    close(saved);
    saved = -1;
  }
  return readFile(path);
}

localSocket::localSocket(bool listening) {
  // The address's port is 0 from the zero initialization, so bind takes a free port that the
  // kernel picks, and getsockname reads it back.
  fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, (struct sockaddr*)&address, length) != 0 ||
      getsockname(fd, (struct sockaddr*)&address, &length) != 0 ||
      (listening && listen(fd, 16) != 0))
    throw std::runtime_error("cannot set up a local socket");
  port = ntohs(address.sin_port);
}

localSocket::~localSocket() { close(fd); }

std::vector<std::string> localSocket::messages() {
  std::vector<std::string> result;
  // Non-blocking, so accept4 fails instead of waiting when no connection is queued, and that ends
  // the loop. The socket stays non-blocking afterwards.
  fcntl(fd, F_SETFL, O_NONBLOCK);
  for (;;) {
    // An accepted connection does not take on O_NONBLOCK, so the read loop below waits until the
    // peer closes.
    int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) break;
    std::string message;
    char buffer[1024];
    ssize_t n;
    while ((n = read(connection, buffer, sizeof buffer)) > 0)
      message.append(buffer, n);
    close(connection);
    result.push_back(message);
  }
  return result;
}

std::vector<std::string> dumpsWith(const std::string& marker) {
  std::vector<std::string> found;
  for (const std::string& path : environmentDumps())
    if (readFile(path).find(marker) != std::string::npos) found.push_back(path);
  return found;
}
