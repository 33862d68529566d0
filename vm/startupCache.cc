#include "vm/startupCache.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cctype>
#include <cstring>
#include <ctime>

#include "util/fileHandles.h"
#include "util/pathServices.h"
#include "util/processGlobals.h"
#include "util/strings.h"
#include "util/uniqueFile.h"
#include "util/wholeFile.h"
#include "vm/javaVm.h"

namespace {

void trace(const std::string& text) {
  if (debug) printf("startup cache: %s\n", text.c_str());
}

// Creates `path` and its missing parents, mode 0700. False on failure,
// with errno set.
bool makeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// "size seconds nanoseconds" of the file's last change, or "" when it
// cannot be read.
std::string signature(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return "";
  return std::to_string((long long)status.st_size) + " " +
         std::to_string((long long)status.st_mtim.tv_sec) + " " +
         std::to_string((long long)status.st_mtim.tv_nsec);
}

// True for a regular file that is not empty: one that the runtime wrote.
bool hasContent(const std::string& path) {
  std::string found = signature(path);
  return !found.empty() && found.rfind("0 ", 0) != 0;
}

// The content of a small file (a release file, a check file), "" when it
// cannot be read.
std::string readSmallFile(const std::string& path) {
  std::string text;
  return readWholeFile(path, &text) ? text : "";
}

// Writes `text` to `path` through a unique temporary file and a rename, so
// that a reader sees the old file or the whole new one.
bool writeFileAtomically(const std::string& path, const std::string& text) {
  std::string name = path + ".XXXXXX";
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back(0);
  fileDescriptor fd(createUniqueFile(pattern.data()));
  if (!fd.valid()) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  if (fd.close() != 0 || done != text.size() ||
      rename(pattern.data(), path.c_str()) != 0) {
    unlink(pattern.data());
    return false;
  }
  return true;
}

// Creates a new, empty file from `path` + ".XXXXXX" and returns its name,
// or "" when none can be made.
std::string createRecordFile(const std::string& path) {
  std::string name = path + ".XXXXXX";
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back(0);
  fileDescriptor fd(createUniqueFile(pattern.data()));
  return fd.valid() ? std::string(pattern.data()) : "";
}

bool endsWith(const std::string& text, const char* suffix) {
  size_t length = strlen(suffix);
  return text.size() >= length &&
         text.compare(text.size() - length, length, suffix) == 0;
}

// True for the names of the cache's own files: a key (16 hexadecimal
// digits) and a "." first. Nothing else in the directory is touched, which
// may be one that the user named and keeps other files in.
bool isCacheName(const std::string& name) {
  if (name.size() < 18 || name[16] != '.') return false;
  for (int i = 0; i < 16; i++)
    if (!isxdigit((unsigned char)name[i])) return false;
  return true;
}

// Removes the finished cache files (and their check files) of keys other
// than `key`: those of an older runtime, class path or set of options.
// Temporary files are left to the launches that make them, unless they are
// a day old: a launch killed outright leaves its own behind.
void removeOtherKeys(const std::string& directory, const std::string& key) {
  directoryStream dir(opendir(directory.c_str()));
  if (!dir) return;
  time_t dayAgo = time(nullptr) - 24 * 60 * 60;
  while (struct dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (!isCacheName(name)) continue;
    std::string path = directory + "/" + name;
    bool cacheFile = endsWith(name, ".aot") || endsWith(name, ".jsa") ||
                     endsWith(name, ".aot.ok") || endsWith(name, ".jsa.ok");
    struct stat status;
    if (cacheFile) {
      if (name.compare(0, key.size(), key) != 0) unlink(path.c_str());
    } else if (stat(path.c_str(), &status) == 0 &&
               S_ISREG(status.st_mode) && status.st_mtime < dayAgo) {
      unlink(path.c_str());
    }
  }
}

// Puts `made` in place as `finalFile`, with its check file, and removes
// the files of other keys.
void install(const std::string& made, const std::string& finalFile,
             const std::string& directory, const std::string& key) {
  if (!hasContent(made) || rename(made.c_str(), finalFile.c_str()) != 0) {
    unlink(made.c_str());
    return;
  }
  if (!writeFileAtomically(finalFile + ".ok", signature(finalFile) + "\n")) {
    unlink(finalFile.c_str());
    return;
  }
  removeOtherKeys(directory, key);
}

// The text whose hash names the cache files of a launch: the runtime and
// everything of the launch that the runtime checks a cache against.
std::string keyText(const javaVm& vm, const std::string& javaProgram) {
  std::string text = "runtime\n";
  ownedString canonical(createAbsolutePath(javaProgram.c_str(), ""));
  text += canonical.get();
  std::string home = canonical.get();
  // The release file lies beside bin/ (a java program) or lib/ (a VM
  // library in lib/server, or jre/lib/<arch>/server in old runtimes).
  for (int levels = 0; levels < 5 && home.rfind('/') != std::string::npos;
       levels++) {
    home.erase(home.rfind('/'));
    if (levels >= 1) text += "\n" + readSmallFile(home + "/release");
  }
  auto addEntries = [&](const char* name, const stringArray& list) {
    text += std::string("\n") + name + "\n";
    for (int i = 0; i < list.size(); i++)
      text += std::string(list[i]) + " " + signature(list[i]) + "\n";
  };
  if (vm.getOwnArchive())
    text += std::string("\nown\n") + vm.getOwnArchive() + " " +
            signature(vm.getOwnArchive());
  addEntries("class path", vm.getClassPath());
  addEntries("boot path", vm.getBootPath());
  // System properties change nothing the runtime checks, and some differ
  // on every launch (the environment dump's path).
  const stringArray& options = vm.getVmOptions();
  text += "options\n";
  for (int i = 0; i < options.size(); i++)
    if (strncmp(options[i], "-D", 2) != 0) text += std::string(options[i]) + "\n";
  return text;
}

void addOptions(javaVm& vm, std::initializer_list<std::string> options) {
  for (const std::string& option : options)
    vm.addVmOption(createStringCopy(option.c_str()));
}

}  // namespace

std::string hashText(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char digits[17];
  snprintf(digits, sizeof digits, "%016llx", (unsigned long long)hash);
  return digits;
}

std::string startupCache::defaultDirectory(const std::string& executable) {
  std::string base;
  const char* xdg = getenv("XDG_CACHE_HOME");
  const char* home = getenv("HOME");
  if (xdg && xdg[0] == '/')
    base = xdg;
  else if (home && home[0] == '/')
    base = std::string(home) + "/.cache";
  else
    return "";
  std::string name = executable.substr(executable.rfind('/') + 1);
  return base + "/" + name + "-" + hashText(executable).substr(0, 8);
}

startupCache::startupCache(javaVm& vm, const char* javaProgram, int version,
                           runner how)
    : javaProgram(javaProgram) {
  const char* configured = vm.getStartupCacheDirectory();
  if (!configured) return;
  if (version < 13) {
    trace(version ? "none (Java " + std::to_string(version) +
                        " has no cache of this kind)"
                  : "none (the runtime's version is unknown)");
    return;
  }
  if (how == inProcess && version >= 24) {
    trace("none (in process, Java 24 and later are not supported yet)");
    return;
  }
  if (*configured) {
    directory = configured;
  } else {
    ownedString executable(getExecutablePath());
    directory = defaultDirectory(executable.get());
    if (directory.empty()) {
      trace("none (neither XDG_CACHE_HOME nor HOME is set)");
      return;
    }
  }
  if (!makeDirectories(directory) || access(directory.c_str(), W_OK) != 0) {
    trace("none (" + directory + ": " + strerror(errno) + ")");
    return;
  }

  aheadOfTime = version >= 24;
  key = hashText(keyText(vm, this->javaProgram));
  finalFile = directory + "/" + key + (aheadOfTime ? ".aot" : ".jsa");
  std::string check = finalFile + ".ok";
  std::string found = signature(finalFile);
  if (!found.empty() && readSmallFile(check) == found + "\n") {
    if (aheadOfTime)
      addOptions(vm, {"-XX:AOTCache=" + finalFile, "-Xlog:aot*=off",
                      "-Xlog:cds*=off"});
    else
      addOptions(vm, {"-XX:SharedArchiveFile=" + finalFile, "-Xshare:auto",
                      "-Xlog:cds*=off"});
    trace("using " + finalFile);
    return;
  }
  // Missing, or truncated, changed or foreign: recorded anew.
  unlink(finalFile.c_str());
  unlink(check.c_str());
  recordFile = createRecordFile(finalFile + (aheadOfTime ? "conf" : ""));
  if (recordFile.empty()) {
    trace("none (" + directory + ": " + strerror(errno) + ")");
    return;
  }
  // Deleted with the launch's other temporary files on every ending; the
  // background creation takes the configuration over under another name.
  vm.addTempFile(recordFile.c_str());
  HACKtempFileArray.append(createStringCopy(recordFile.c_str()));
  if (aheadOfTime)
    addOptions(vm, {"-XX:AOTMode=record", "-XX:AOTConfiguration=" + recordFile,
                    "-Xlog:aot*=off", "-Xlog:cds*=off",
                    "-XX:+UnlockDiagnosticVMOptions", "-XX:-DisplayVMOutput"});
  else
    addOptions(vm, {"-XX:ArchiveClassesAtExit=" + recordFile, "-Xlog:cds*=off"});
  recording = true;
  trace("recording " + finalFile);
}

startupCache::~startupCache() {}

void startupCache::afterJava(const std::vector<char*>& javaOptions) {
  if (!recording) return;
  if (!aheadOfTime) {
    install(recordFile, finalFile, directory, key);
    return;
  }
  // The configuration goes to the background process under a name of its
  // own, out of reach of the launch's clean-up.
  std::string configuration = createRecordFile(finalFile + "conf.creating");
  if (configuration.empty() || !hasContent(recordFile) ||
      rename(recordFile.c_str(), configuration.c_str()) != 0) {
    if (!configuration.empty()) unlink(configuration.c_str());
    return;
  }
  std::string made = finalFile + ".creating." + std::to_string(getpid());
  std::vector<std::string> arguments = {
      javaProgram, "-XX:AOTMode=create", "-XX:AOTConfiguration=" + configuration,
      "-XX:AOTCache=" + made, "-Xlog:aot*=off", "-Xlog:cds*=off",
      "-XX:+UnlockDiagnosticVMOptions", "-XX:-DisplayVMOutput"};
  for (char* option : javaOptions) {
    // The same class path and options as the recording, without its mode.
    if (strncmp(option, "-XX:AOTMode=", 12) == 0 ||
        strncmp(option, "-XX:AOTConfiguration=", 21) == 0)
      continue;
    arguments.push_back(option);
  }
  fflush(nullptr);
  pid_t creator = fork();
  if (creator != 0) {
    if (creator < 0) unlink(configuration.c_str());
    return;
  }
  // The background process: a session of its own, so that the terminal's
  // signals and its closing do not reach it, and no output, so that
  // nobody waits for it.
  setsid();
  int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd < 3; fd++) dup2(nothing, fd);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  pid_t java = fork();
  if (java == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 1;
  if (java > 0)
    while (waitpid(java, &status, 0) < 0 && errno == EINTR) {
    }
  if (java > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    install(made, finalFile, directory, key);
  unlink(made.c_str());
  unlink(configuration.c_str());
  _exit(0);
}
