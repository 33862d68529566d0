// Launches a packed Java fixture many times at once and checks that nothing
// is lost: every launch ends with the status it should, forwarded messages
// arrive whole and exactly once, and afterwards no Java program and no
// temporary file of the run is left.
//
// Usage: stressRun [LAUNCHES [AT_A_TIME]]   (defaults 400 and 16)
// Prints one summary line; exits 1 when anything did not hold.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testSupport.h"

namespace {

extern "C" char** environ;

// Each launch index picks the kind `i % kinds`; the last enumerator, `kinds`, is the count (7)
// that sizes the per-kind arrays below.
enum kind {
  plain,
  exportenv,
  restart,
  argumentFile,
  forward,
  terminated,
  terminatedWhileWaiting,
  kinds
};
// Labels for the summary and failure lines, in the enum's order.
const char* const kNames[kinds] = {"plain",
                                   "exportenv",
                                   "restart",
                                   "argument file",
                                   "+SHELL",
                                   "SIGTERM",
                                   "SIGTERM to a waiting launcher"};

// Accepts connections on a port of 127.0.0.1 and keeps each one's message
// (read to its end) until stopped.
class listener {
 public:
  // `socket` is declared before `fd` and `port`, so it already exists when its descriptor and port
  // are read here; the accepting thread starts only after every member is built.
  listener() : fd(socket.descriptor()), port(socket.getPort()) {
    thread = std::thread([this] { acceptAll(); });
  }
  // `shutdown` makes the blocked `accept4` fail, so `acceptAll` returns and the join cannot hang;
  // `stopping` covers the case where the thread is between connections.
  ~listener() {
    stopping = true;
    shutdown(fd, SHUT_RDWR);
    thread.join();
  }
  // Returns a copy taken under the lock, so the caller can compare it while the thread keeps
  // running.
  std::multiset<std::string> received() {
    std::lock_guard<std::mutex> lock(mutex);
    return messages;
  }

 private:
  localSocket socket{true};
  int fd;

 public:
  const int port;

 private:
  // Serves one connection at a time and reads it to end of stream, so each stored message is
  // everything one sender wrote. EINTR and ECONNABORTED are retried; any other accept error ends
  // the thread. A read error keeps the part already read.
  void acceptAll() {
    while (!stopping) {
      int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      std::string message;
      char buffer[4096];
      ssize_t n;
      while ((n = read(connection, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        message.append(buffer, n);
      }
      close(connection);
      std::lock_guard<std::mutex> lock(mutex);
      messages.insert(message);
    }
  }
  std::atomic<bool> stopping{false};
  std::thread thread;
  std::mutex mutex;
  std::multiset<std::string> messages;
};

// `status` is the exit code, or 128 plus the signal number when the child was killed.
struct outcome {
  int status;
  std::string out;
};

// Runs `argv` with the environment plus `extra`, output collected; calls
// `started(pid)` once it runs.
outcome launch(const std::vector<std::string>& argv,
               const std::vector<std::string>& extra,
               const std::function<void(pid_t)>& started) {
  // O_CLOEXEC keeps this pipe out of children that other workers fork at the same time; a leaked
  // write end would delay end of stream here until that unrelated child ended.
  int pipes[2];
  if (pipe2(pipes, O_CLOEXEC) != 0) return {-1, "pipe failed"};
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) env.push_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  // These pointers stay valid because `argv` and `env` outlive the `execve` call.
  std::vector<char*> args, envp;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // `dup2` clears close-on-exec on descriptor 1, so only the child's standard output reaches the
    // pipe. Standard input and standard error go to /dev/null.
    dup2(pipes[1], 1);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 2);
    execve(args[0], args.data(), envp.data());
    // Status 126 marks an `execve` that failed.
    _exit(126);
  }
  // The parent's copy of the write end must close, or the read loop below would never see end of
  // stream.
  close(pipes[1]);
  // Runs on this worker before any output is read; the child's output waits in the pipe meanwhile.
  if (started) started(pid);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipes[0], buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buffer, n);
  }
  close(pipes[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by SIGTERM (15) gives 128 + 15 = 143, the status the SIGTERM kinds expect.
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {code, out};
}

// Processes whose command line holds `marker`.
std::vector<pid_t> processesWith(const std::string& marker) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (struct dirent* entry = readdir(proc)) {
    pid_t pid = atoi(entry->d_name);
    // Names in /proc that are not numbers give 0 from `atoi` and are skipped, as is this process.
    if (pid <= 0 || pid == getpid()) continue;
    std::string cmdline =
        readFile("/proc/" + std::string(entry->d_name) + "/cmdline");
    if (cmdline.find(marker) != std::string::npos) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

// The launcher's temporary files in /tmp whose content holds `marker`.
std::vector<std::string> temporariesWith(const std::string& marker) {
  std::vector<std::string> found;
  DIR* tmp = opendir("/tmp");
  if (!tmp) return found;
  while (struct dirent* entry = readdir(tmp)) {
    std::string name = entry->d_name;
    // Only names starting "tavimor-" are read. A file is matched by its content, not its name.
    if (name.rfind("tavimor-", 0) != 0) continue;
    if (readFile("/tmp/" + name).find(marker) != std::string::npos)
      found.push_back("/tmp/" + name);
  }
  closedir(tmp);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument gives 0 from `atoi` and falls into the usage error with status 2.
  int launches = argc > 1 ? atoi(argv[1]) : 400;
  int atATime = argc > 2 ? atoi(argv[2]) : 16;
  if (launches <= 0 || atATime <= 0) {
    fprintf(stderr, "usage: stressRun [LAUNCHES [AT_A_TIME]]\n");
    return 2;
  }
  scratchDirectory dir;
  // The pid makes the marker unique to this run. It travels in STRESS_MARKER, so leftover
  // temporaries holding it belong to this run.
  const std::string marker = "stress-" + std::to_string(getpid());
  listener instance;

  // One packed program per kind of launch, in the scratch directory whose
  // name is in every command line.
  const std::string base =
      "vmparam -XX:-UsePerfData\nmainclass hardening.Main\n";
  std::string jars = dir / "jars";
  mkdir(jars.c_str(), 0755);
  // 5000 empty jars with long names make the argument-file kind's class path long. The later
  // search for `jars` finds any temporary that still names it.
  for (int i = 0; i < 5000; i++)
    writeFile(jars + "/library-with-a-long-name-" + std::to_string(i) + ".jar",
              "");
  // The two SIGTERM kinds differ only by "exportenv". Per the note in the worker, that decides
  // whether the signal reaches Java directly or through a launcher that is still waiting.
  const std::string comments[kinds] = {
      base,
      base + "exportenv\n",
      base + "restartcode 5\n",
      base + "addjars " + jars + "\n",
      base + "socket " + std::to_string(instance.port) + "\n",
      base,
      base + "exportenv\n"};
  std::string apps[kinds];
  for (int k = 0; k < kinds; k++) {
    apps[k] = dir / ("app" + std::to_string(k));
    // Every app lies under `dir`, so its path appears in every command line, and
    // `processesWith(dir.path())` later finds anything still running.
    packExecutable(LAUNCHER_UNIX, FIXTURE_DIR "/hardeningApp.jar", comments[k],
                   apps[k]);
  }
  const std::vector<std::string> environment = {"STRESS_MARKER=" + marker};

  std::atomic<int> next{0};
  std::mutex mutex;
  std::map<int, int> ran, failed;
  std::vector<std::string> failures;
  std::multiset<std::string> expectedMessages;

  auto worker = [&](unsigned seed) {
    std::mt19937 random(seed);
    // `next++` is atomic, so each index below `launches` runs exactly once across all workers.
    // With 400 launches and 7 kinds, "plain" runs 58 times and each other kind 57.
    for (int i = next++; i < launches; i = next++) {
      int k = i % kinds;
      std::string tag = dir / ("launch" + std::to_string(i));
      std::vector<std::string> args = {apps[k]};
      int expected = 0;
      std::string expectedOut = "returning\n";
      std::function<void(pid_t)> started;
      switch (k) {
        case restart:
          // The `.runs` file this names is checked against "2" after the launch.
          args.push_back("restart:" + tag + ".runs:5");
          break;
        case forward:
          args = {apps[k], "+SHELL"};
          for (int f = 0; f < 3; f++) {
            std::string file = tag + "-file" + std::to_string(f);
            args.push_back(file);
            std::lock_guard<std::mutex> lock(mutex);
            // Expected messages are recorded before the launch, under the lock, because all
            // workers share the multiset.
            expectedMessages.insert("open " + file);
          }
          expectedOut = "";
          break;
        case terminated:
        case terminatedWhileWaiting: {
          args.push_back("pid:" + tag + ".pid");
          args.push_back("wait");
          expected = 143;
          expectedOut = "";
          // A delay of 0 to 199 ms varies how far the program has got when the signal lands. Each
          // worker's sequence of delays comes from its own seed.
          int delay = random() % 200;
          started = [tag, delay](pid_t launcher) {
            std::string pidFile = tag + ".pid";
            // Waits up to 3000 × 10 ms = 30 s for the pid file, then signals the launcher
            // regardless.
            for (int t = 0; t < 3000 && !fileExists(pidFile); t++)
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            // Java is the launcher itself when nothing is left to do; else
            // the launcher passes the signal on.
            kill(launcher, SIGTERM);
          };
          break;
        }
        default:
          break;
      }
      outcome result = launch(args, environment, started);
      bool ok = result.status == expected && result.out == expectedOut;
      // A restart launch also fails unless its runs file holds exactly "2".
      if (k == restart && readFile(tag + ".runs") != "2") ok = false;
      std::lock_guard<std::mutex> lock(mutex);
      ran[k]++;
      if (!ok) {
        failed[k]++;
        // At most ten failures are kept for printing; all of them are still counted.
        if (failures.size() < 10)
          failures.push_back(std::string(kNames[k]) + " #" + std::to_string(i) +
                             ": status " + std::to_string(result.status) +
                             ", output '" + result.out + "'");
      }
    }
  };
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < atATime; t++) workers.emplace_back(worker, 1234 + t);
  for (std::thread& t : workers) t.join();
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();

  // Let the last Java programs that were sent a signal end.
  std::vector<pid_t> left;
  // Gives the signalled programs up to 100 × 100 ms = 10 s to end before counting leftovers.
  for (int t = 0; t < 100; t++) {
    left = processesWith(dir.path());
    if (left.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::vector<std::string> temporaries = temporariesWith(marker);
  std::vector<std::string> argumentFiles = temporariesWith(jars);
  temporaries.insert(temporaries.end(), argumentFiles.begin(),
                     argumentFiles.end());
  std::multiset<std::string> received = instance.received();
  // Multiset equality fails if any message is missing, duplicated or split across connections.
  bool messagesHeld = received == expectedMessages;

  int failedTotal = 0;
  std::string mix;
  for (int k = 0; k < kinds; k++) {
    failedTotal += failed[k];
    mix += (mix.empty() ? "" : ", ") + std::to_string(ran[k]) + " " + kNames[k];
  }
  bool held =
      failedTotal == 0 && messagesHeld && left.empty() && temporaries.empty();
  // The arrived count is printed only when the messages matched exactly; otherwise it shows 0.
  printf(
      "stress: %d launches, %d at a time, in %.1f s (%s): %s; "
      "%zu of %zu forwarded messages arrived whole and once; "
      "%zu Java programs and %zu temporary files left -> %s\n",
      launches, atATime, seconds, mix.c_str(),
      failedTotal ? (std::to_string(failedTotal) + " ended wrongly").c_str()
                  : "every status and output as expected",
      messagesHeld ? received.size() : (size_t)0, expectedMessages.size(),
      left.size(), temporaries.size(), held ? "held" : "FAILED");
  for (const std::string& f : failures) printf("  %s\n", f.c_str());
  for (pid_t pid : left) {
    printf("  left running: %d\n", pid);
    // Leftovers are killed only after being reported, so a failed run does not leave them behind.
    kill(pid, SIGKILL);
  }
  for (const std::string& t : temporaries) printf("  left: %s\n", t.c_str());
  return held ? 0 : 1;
}
