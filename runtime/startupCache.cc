#include "runtime/startupCache.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/runtimeHome.h"
#include "util/fileHandles.h"
#include "util/pathServices.h"
#include "util/pathText.h"
#include "util/posixFile.h"
#include "util/privateDirectory.h"
#include "util/processGlobals.h"
#include "util/strings.h"
#include "util/uniqueFile.h"

namespace {

void trace(const std::string& text) {
  if (debug) printf("startup cache: %s\n", text.c_str());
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

// Creates a new, empty file from `path` + ".XXXXXX" and returns its name,
// or "" when none can be made.
std::string createRecordFile(const std::string& path) {
  std::string name = path + ".XXXXXX";
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back(0);
  fileDescriptor fd(createUniqueFile(pattern.data()));
  return fd.valid() ? std::string(pattern.data()) : "";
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
  if (!replaceFile(finalFile + ".ok", signature(finalFile) + "\n", false)) {
    unlink(finalFile.c_str());
    return;
  }
  removeOtherKeys(directory, key);
}

// The text whose hash names the cache files of a launch: the runtime and
// everything of the launch that the runtime checks a cache against.
std::string keyText(const javaCommandParts& parts,
                    const std::string& javaProgram, startupCache::runner how) {
  std::string text = "runtime\n";
  ownedString canonical(createAbsolutePath(javaProgram.c_str(), ""));
  text += canonical.get();
  std::string home = how == startupCache::inProcess
                         ? runtimeHomeOfLibrary(javaProgram.c_str())
                         : runtimeHomeOfProgram(javaProgram.c_str());
  if (!home.empty()) text += "\n" + readSmallFile(home + "/release");
  auto addEntries = [&](const char* name, const stringArray& list) {
    text += std::string("\n") + name + "\n";
    for (int i = 0; i < list.size(); i++)
      text += std::string(list[i]) + " " + signature(list[i]) + "\n";
  };
  if (parts.ownArchive)
    text += std::string("\nown\n") + parts.ownArchive + " " +
            signature(parts.ownArchive);
  addEntries("class path", *parts.classPath);
  addEntries("boot path", *parts.bootPath);
  // System properties change nothing the runtime checks, and some differ
  // on every launch (the environment dump's path).
  const stringArray& vmOptions = *parts.vmOptions;
  text += "options\n";
  for (int i = 0; i < vmOptions.size(); i++)
    if (strncmp(vmOptions[i], "-D", 2) != 0)
      text += std::string(vmOptions[i]) + "\n";
  return text;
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
  std::string base = userCacheBase();
  if (base.empty()) return "";
  return base + "/" + baseName(executable) + "-" +
         hashText(executable).substr(0, 8);
}

startupCache::startupCache(const char* configuredDirectory,
                           const std::string& executable,
                           const javaCommandParts& parts,
                           const char* javaProgram, int version, runner how)
    : javaProgram(javaProgram) {
  if (!configuredDirectory) return;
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
  if (!chooseDirectory(configuredDirectory, executable)) return;
  aheadOfTime = version >= 24;
  key = hashText(keyText(parts, this->javaProgram, how));
  finalFile = directory + "/" + key + (aheadOfTime ? ".aot" : ".jsa");
  if (!useFinishedFile() && !blocked) startRecording();
}

bool startupCache::chooseDirectory(const char* configured,
                                   const std::string& executable) {
  directory = *configured ? configured : defaultDirectory(executable);
  if (directory.empty()) {
    trace("none (the user has no home directory)");
    return false;
  }
  // What lies there is handed to Java: the directory, and for the default
  // place the user's cache directory above it, must be the user's alone.
  std::string refusal;
  if (!*configured) refusal = preparePrivateDirectory(directoryOf(directory));
  if (refusal.empty()) refusal = preparePrivateDirectory(directory);
  if (!refusal.empty()) {
    trace("none (" + refusal + ")");
    return false;
  }
  return true;
}

bool startupCache::useFinishedFile() {
  std::string check = finalFile + ".ok";
  // A file that another user could have written is never handed to Java:
  // a class archive is code.
  for (const std::string& file : {finalFile, check}) {
    std::string distrust = distrustOfPrivateFile(file);
    if (!distrust.empty() && distrust != "is missing") {
      trace("none ('" + file + "' " + distrust + ")");
      blocked = true;
      return false;
    }
  }
  std::string found = signature(finalFile);
  if (!found.empty() && readSmallFile(check) == found + "\n") {
    if (aheadOfTime)
      options = {"-XX:AOTCache=" + finalFile, "-Xlog:aot*=off",
                 "-Xlog:cds*=off"};
    else
      options = {"-XX:SharedArchiveFile=" + finalFile, "-Xshare:auto",
                 "-Xlog:cds*=off"};
    trace("using " + finalFile);
    return true;
  }
  // Missing, or truncated, changed or foreign: recorded anew.
  unlink(finalFile.c_str());
  unlink(check.c_str());
  return false;
}

void startupCache::startRecording() {
  recordFile = createRecordFile(finalFile + (aheadOfTime ? "conf" : ""));
  if (recordFile.empty()) {
    trace("none (" + directory + ": " + strerror(errno) + ")");
    return;
  }
  if (aheadOfTime)
    options = {"-XX:AOTMode=record", "-XX:AOTConfiguration=" + recordFile,
               "-Xlog:aot*=off", "-Xlog:cds*=off",
               "-XX:+UnlockDiagnosticVMOptions", "-XX:-DisplayVMOutput"};
  else
    options = {"-XX:ArchiveClassesAtExit=" + recordFile, "-Xlog:cds*=off"};
  recording = true;
  trace("recording " + finalFile);
}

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
  createInBackground(configuration, javaOptions);
}

void startupCache::createInBackground(const std::string& configuration,
                                      const std::vector<char*>& javaOptions) {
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
  // Waiting for the runtime needs the default SIGCHLD, whatever the
  // launcher's parent ignored.
  signal(SIGCHLD, SIG_DFL);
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
