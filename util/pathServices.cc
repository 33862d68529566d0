#include "util/pathServices.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/canonicalPath.h"
#include "util/directoryEntries.h"
#include "util/fileHandles.h"
#include "util/posixFile.h"
#include "util/stringArray.h"
#include "util/strings.h"

extern char** environ;

namespace {

// Returns the working directory, grown to whatever length it has.
std::string currentDirectory() {
  std::string buffer(1024, '\0');
  for (;;) {
    if (getcwd(&buffer[0], buffer.size())) return buffer.c_str();
    if (errno != ERANGE)
      throwMessage("Unable to read the working directory: %s", strerror(errno));
    buffer.resize(buffer.size() * 2);
  }
}

// Returns the canonical form of `base`, with the root directory as "".
std::string canonicalBase(const char* base) {
  if (*base == 0) return "";
  ownedString resolved(createCanonicalPath(base));
  if (!resolved) return base;
  std::string result(resolved.get());
  if (result == "/") result.clear();
  return result;
}

// Applies the components of the relative `path` to `result`, a canonical
// directory with the root as "", and returns the new string.
char* createApplied(std::string result, const char* path) {
  const char* component = path;
  for (;;) {
    const char* slash = strchr(component, '/');
    size_t length = slash ? (size_t)(slash - component) : strlen(component);
    if (length == 1 && component[0] == '.') {
      // skipped
    } else if (length == 2 && component[0] == '.' && component[1] == '.') {
      size_t last = result.rfind('/');
      if (last != std::string::npos) result.erase(last);
    } else if (length > 0 || slash) {
      result += '/';
      result.append(component, length);
    }
    if (!slash) break;
    component = slash + 1;
  }
  if (result.empty()) result = "/";
  return createStringCopy(result.c_str());
}

}  // namespace

char* createAbsolutePath(const char* base, const char* path) {
  if (path[0] == '/') return createStringCopy(path);
  if (base) return createApplied(canonicalBase(base), path);
  // The system reports the working directory in canonical form already
  // (getcwd resolves every link), so it is not resolved again.
  std::string directory = currentDirectory();
  if (directory == "/") directory.clear();
  return createApplied(directory, path);
}

namespace {

// createAbsolutePath(base, path), or `fallback` when it throws (the working
// directory cannot be read).
std::string absolutePathOr(const char* base, const char* path,
                           const std::string& fallback) {
  try {
    ownedString absolute(createAbsolutePath(base, path));
    return absolute.get();
  } catch (char* message) {
    delete[] message;
    return fallback;
  }
}

}  // namespace

std::string canonicalFormOf(const std::string& path) {
  return absolutePathOr(path.c_str(), "", path);
}

std::string absoluteFormOf(const std::string& path) {
  return absolutePathOr(nullptr, path.c_str(), path);
}

char* createPathIn(const char* directory, const char* path) {
  if (path[0] == '/') return createStringCopy(path);
  return createApplied(strcmp(directory, "/") == 0 ? "" : directory, path);
}

namespace {

// The first candidate for `name` in the directories of PATH that `accepts`
// takes, as a new absolute path; null when none does.
char* searchPath(const char* name, bool (*accepts)(const char* path)) {
  const char* searchPath = getenv("PATH");
  if (!searchPath || !*searchPath) return nullptr;
  const char* element = searchPath;
  for (;;) {
    const char* colon = strchr(element, ':');
    std::string directoryText =
        colon ? std::string(element, colon - element) : std::string(element);
    ownedString directory(createAbsolutePath(nullptr, directoryText.c_str()));
    ownedString candidate(createAbsolutePath(directory.get(), name));
    if (accepts(candidate.get())) return candidate.release();
    if (!colon || colon[1] == 0) return nullptr;
    element = colon + 1;
  }
}

bool passesTestFile(const char* path) { return testFile(path) != 0; }

}  // namespace

char* createExePath(const char* name) {
  // An empty name, which is what a program started with no arguments at all
  // gets as argument 0, names no program: searched along PATH it would
  // find a directory.
  if (!name || !*name) return nullptr;
  if (name[0] == '/') return createStringCopy(name);
  if (strchr(name, '/')) return createAbsolutePath(nullptr, name);
  return searchPath(name, passesTestFile);
}

bool isExecutableFile(const char* path) {
  struct stat status;
  // The effective ids decide, as for the exec that follows (AT_EACCESS).
  return stat(path, &status) == 0 && S_ISREG(status.st_mode) &&
         faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) == 0;
}

char* createProgramPathOnPath(const char* name) {
  if (!name || !*name || strchr(name, '/')) return nullptr;
  return searchPath(name, isExecutableFile);
}

fileDescriptor openRegularFile(const char* path, int64_t* size) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer forever; it
  // changes nothing for the regular files that are read.
  fileDescriptor fd(openFile(path, O_RDONLY | O_NONBLOCK));
  // Only regular files have a size to read: a directory, a device or a
  // file of /proc would report none or a meaningless one.
  struct stat status;
  if (fd.valid() && (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)))
    fd.reset();
  if (!fd.valid()) throwMessage("Unable to open '%s'", path);
  *size = status.st_size;
  return fd;
}

int64_t getFileSize(const char* path) {
  int64_t size;
  openRegularFile(path, &size);
  return size;
}

char* createFileContent(const char* path, int64_t offset, int64_t count) {
  int64_t size;
  fileDescriptor fd = openRegularFile(path, &size);
  ownedString content(new char[count + 1]);
  ssize_t done = readAt(fd.get(), content.get(), count, offset);
  if (done < 0) throwMessage("Unable to read '%s': %s", path, strerror(errno));
  // A file that shrank meanwhile leaves no unread bytes behind the text.
  memset(content.get() + done, 0, count - done + 1);
  return content.release();
}

std::vector<std::string> listDirectoryNames(int directoryFd) {
  std::vector<std::string> names;
  // The stream takes a descriptor of its own, so the caller's stays open.
  int own = fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return names;
  directoryStream dir(fdopendir(own));
  if (!dir) {
    close(own);
    return names;
  }
  while (struct dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

std::vector<std::string> listFilesWithSuffix(int directoryFd,
                                             const char* suffix) {
  std::vector<std::string> names;
  std::vector<directoryEntry> entries;
  readDirectory(directoryFd, &entries);
  for (const directoryEntry& entry : entries) {
    const char* name = entry.name.c_str();
    if (name[0] == '.' || !nameHasSuffix(name, suffix)) continue;
    // The listing's own type saves a stat per entry (thousands of jars);
    // links, and file systems that do not fill it in, are asked. Links are
    // followed: a link to a file counts as that file.
    if (entry.type != DT_REG) {
      if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) continue;
      struct stat status;
      if (fstatat(directoryFd, name, &status, 0) != 0 ||
          !S_ISREG(status.st_mode))
        continue;
    }
    names.push_back(entry.name);
  }
  return names;
}

void addFiles(stringArray* list, const char* directory, const char* suffix) {
  fileDescriptor dir(openFile(directory, O_RDONLY | O_DIRECTORY));
  if (!dir.valid()) return;
  // Resolved once: resolving it again for each of thousands of entries
  // would cost more than the listing itself.
  std::string prefix = entryPathPrefix(directory);
  for (const std::string& name : listFilesWithSuffix(dir.get(), suffix))
    list->append(createStringCopy((prefix + name).c_str()));
}

std::string entryPathPrefix(const char* directory) {
  ownedString resolved(createAbsolutePath(directory, ""));
  std::string prefix(resolved.get());
  if (prefix != "/") prefix += '/';
  return prefix;
}

bool nameHasSuffix(const char* name, const char* suffix) {
  size_t nameLength = strlen(name);
  size_t suffixLength = strlen(suffix);
  return nameLength > suffixLength &&
         strcmp(name + nameLength - suffixLength, suffix) == 0 &&
         name[nameLength - suffixLength - 1] == '.';
}

char* createEnvironmentValue(const char* name) {
  const char* value = getenv(name);
  return value ? createStringCopy(value) : nullptr;
}

void addEnvironmentNames(stringArray* list) {
  for (char** entry = environ; entry && *entry; entry++) {
    const char* equals = strchr(*entry, '=');
    std::string name = equals ? std::string(*entry, equals - *entry) : *entry;
    list->append(createStringCopy(name.c_str()));
  }
}
