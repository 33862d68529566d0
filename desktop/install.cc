#include "desktop/install.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "desktop/description.h"
#include "desktop/installRecord.h"
#include "util/directoryEntries.h"
#include "util/pathText.h"
#include "util/pathTrust.h"
#include "util/posixFile.h"
#include "util/privateDirectory.h"
#include "util/removeTree.h"
#include "util/strings.h"
#include "util/textHash.h"
#include "util/userDatabase.h"

extern char** environ;

namespace {

// A database of the desktop: the directory it lives in (below the data
// directory), the tool that refreshes it, and the names the tool writes
// there.
struct desktopDatabase {
  const char* directory;
  const char* tool;
  std::vector<const char*> arguments;  // before the directory
};

const desktopDatabase kDatabases[] = {
    {"applications", "update-desktop-database", {"-q"}},
    {"mime", "update-mime-database", {}},
    {"icons/hicolor", "gtk-update-icon-cache", {"-q", "-t", "-f"}},
};

bool exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// Makes `directory` and its missing parents (mode 0755), appending each
// one made to `made`, parents first. Throws naming the one that failed.
void makeDirectories(const std::string& directory,
                     std::vector<std::string>* made) {
  if (directory.empty() || directory == "/") return;
  struct stat status;
  if (stat(directory.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode))
      throwMessage("Unable to write into '%s': it is no directory",
                   directory.c_str());
    return;
  }
  makeDirectories(directoryOf(directory), made);
  if (mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST)
    throwMessage("Unable to make the directory '%s': %s", directory.c_str(),
                 strerror(errno));
  made->push_back(directory);
}

// Runs `tool` on `directory`, found along PATH, its standard output
// discarded. The line to print: what was refreshed, or a note that the tool
// is missing or failed.
std::string runTool(const desktopDatabase& database,
                    const std::string& directory) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(database.tool));
  for (const char* argument : database.arguments)
    argv.push_back(const_cast<char*>(argument));
  argv.push_back(const_cast<char*>(directory.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child;
  int failed = posix_spawnp(&child, database.tool, &actions, nullptr,
                            argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed == ENOENT)
    return std::string("note: ") + database.tool +
           " is not installed; the desktop may show the change later";
  if (failed != 0)
    return std::string("note: ") + database.tool +
           " could not be started: " + strerror(failed);
  int status;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR)
      return std::string("note: ") + database.tool + " could not be awaited";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::string("note: ") + database.tool + " failed on " + directory;
  return "refreshed " + directory;
}

// Removes the file `path` when it still holds what was written (its hash
// `hash`); the line to print, "" when it was gone already.
std::string removeWritten(const std::string& path, const std::string& hash) {
  std::string content;
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return "";
  if (!S_ISREG(status.st_mode) || !readWholeFile(path, &content) ||
      hashText(content) != hash)
    return "kept " + path + ": it was changed since it was written";
  if (unlink(path.c_str()) != 0 && errno != ENOENT)
    throwMessage("Unable to remove '%s': %s", path.c_str(), strerror(errno));
  return "removed " + path;
}

// Removes the directories of `directories` that are empty, the deepest
// first, and drops them from the list.
void removeEmptyDirectories(std::vector<std::string>* directories) {
  std::vector<std::string> deepestFirst = *directories;
  std::sort(deepestFirst.begin(), deepestFirst.end(),
            [](const std::string& a, const std::string& b) {
              return a.size() > b.size();
            });
  for (const std::string& directory : deepestFirst)
    rmdir(directory.c_str());  // fails, as it should, when not empty
  std::vector<std::string> left;
  for (const std::string& directory : *directories)
    if (exists(directory)) left.push_back(directory);
  *directories = left;
}

// True when the directory `directory` of `database` holds nothing but what
// its tool writes: no entry, icon or package of any program.
bool holdsOnlyTheDatabase(const desktopDatabase& database,
                          const std::string& directory) {
  std::vector<std::string> names = directoryNames(directory);
  if (strcmp(database.directory, "mime") == 0)
    return std::find(names.begin(), names.end(), "packages") == names.end();
  const char* output = strcmp(database.directory, "applications") == 0
                           ? "mimeinfo.cache"
                           : "icon-theme.cache";
  for (const std::string& name : names)
    if (name != output) return false;
  return true;
}

// The record of `appId` in `dataDirectory`, empty when there is none.
// Throws when it is not the user's own.
installRecord readRecord(const std::string& dataDirectory,
                         const std::string& appId, bool* found) {
  std::string path = installRecordPath(dataDirectory, appId);
  privateFileCheck check = checkPrivateFile(path);
  *found = check.found == privateFileCheck::trusted;
  if (check.found == privateFileCheck::missing) return installRecord();
  if (check.found == privateFileCheck::untrusted)
    throwMessage("Refusing the install record '%s': it %s", path.c_str(),
                 check.reason.c_str());
  std::string text;
  if (!readWholeFile(path, &text))
    throwMessage("Unable to read '%s': %s", path.c_str(), strerror(errno));
  try {
    return parseInstallRecord(text);
  } catch (char* message) {
    ownedString owned(message);
    throwMessage("'%s': %s", path.c_str(), message);
  }
}

void writeRecord(const std::string& dataDirectory, const std::string& appId,
                 installRecord* record) {
  std::string path = installRecordPath(dataDirectory, appId);
  makeDirectories(directoryOf(path), &record->directories);
  if (!replaceFile(path, createInstallRecord(*record), true))
    throwMessage("Unable to write '%s': %s", path.c_str(), strerror(errno));
}

// Hands the directories of `directories` that are still there (others'
// files keep them) to the record of another program installed in
// `dataDirectory`, so that the last one removed takes them with it. Left
// as they are when no other record is there.
void handOverDirectories(const std::string& dataDirectory,
                         const std::vector<std::string>& directories) {
  if (directories.empty()) return;
  for (const std::string& name :
       directoryNames(installRecordDirectory(dataDirectory))) {
    if (!endsWith(name, ".installed")) continue;
    std::string appId = name.substr(0, name.size() - 10);
    bool found;
    installRecord other = readRecord(dataDirectory, appId, &found);
    if (!found) continue;
    for (const std::string& directory : directories)
      if (std::find(other.directories.begin(), other.directories.end(),
                    directory) == other.directories.end())
        other.directories.push_back(directory);
    writeRecord(dataDirectory, appId, &other);
    return;
  }
}

// Refuses the data directory `dataDirectory` unless nobody but the user
// and root can change what each of `directories` (it, or directories
// below it) names: another user who could would swap the record or the
// files it lists for her own, and "+UNINSTALL" would remove what she
// chose.
void requireOwnDirectories(const std::string& dataDirectory,
                           const std::vector<std::string>& directories) {
  pathTrust trust(geteuid());
  for (const std::string& directory : directories) {
    pathDistrust distrust = trust.ofEveryDirectory(directory);
    if (!distrust.reason.empty())
      throwMessage("Refusing the data directory '%s': %s",
                   dataDirectory.c_str(), distrust.reason.c_str());
  }
}

}  // namespace

std::string desktopDataDirectory() {
  std::string directory;
  if (geteuid() == 0) {
    directory = "/usr/local/share";
  } else {
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
      directory = xdg;
    } else {
      std::string home = effectiveUserHome();
      if (home.empty())
        throwMessage(
            "No data directory for the desktop: set XDG_DATA_HOME, or give "
            "the user a home directory");
      directory = home + "/.local/share";
    }
  }
  if (holdsControlByte(directory))
    throwMessage("The data directory '%s' holds a control byte",
                 directory.c_str());
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

std::string installRecordDirectory(const std::string& dataDirectory) {
  return dataDirectory + "/tavimor/desktop";
}

std::string installRecordPath(const std::string& dataDirectory,
                              const std::string& appId) {
  return installRecordDirectory(dataDirectory) + "/" + appId + ".installed";
}

std::vector<std::string> installDesktop(const carriedDesktop& desktop,
                                        const entryProgram& program,
                                        const std::string& dataDirectory) {
  if (!isApplicationId(desktop.appId))
    throwMessage("The program carries no valid application id ('%s')",
                 desktop.appId.c_str());
  const std::string& id = desktop.appId;
  std::map<std::string, std::string> planned;
  planned[dataDirectory + "/applications/" + id + ".desktop"] =
      createDesktopEntry(desktop, program);
  for (const desktopIcon& icon : desktop.icons) {
    std::string size = std::to_string(icon.size);
    std::string path = dataDirectory + "/icons/hicolor/" +
                       (icon.size ? size + "x" + size : "scalable") + "/apps/" +
                       id + (icon.size ? ".png" : ".svg");
    planned[path] = icon.bytes;
  }
  if (!desktop.fileTypes.empty())
    planned[dataDirectory + "/mime/packages/" + id + ".xml"] =
        createMimePackage(desktop);
  std::vector<std::string> places = {installRecordDirectory(dataDirectory)};
  for (const auto& entry : planned) places.push_back(directoryOf(entry.first));
  requireOwnDirectories(dataDirectory, places);

  bool earlier;
  installRecord old = readRecord(dataDirectory, id, &earlier);
  installRecord record;
  record.directories = old.directories;
  std::vector<std::string> lines;
  try {
    for (const auto& [path, content] : planned) {
      makeDirectories(directoryOf(path), &record.directories);
      if (!replaceFile(path, content, true, 0644))
        throwMessage("Unable to write '%s': %s", path.c_str(), strerror(errno));
      record.files.push_back({path, hashText(content)});
      lines.push_back("wrote " + path);
    }
  } catch (char* message) {
    ownedString owned(message);
    // What was written stays removable.
    for (const installRecord::file& file : old.files)
      if (!planned.count(file.path)) record.files.push_back(file);
    if (!record.files.empty()) {
      try {
        writeRecord(dataDirectory, id, &record);
      } catch (char* second) {
        delete[] second;
      }
    } else {
      removeEmptyDirectories(&record.directories);
    }
    throw owned.release();
  }
  for (const installRecord::file& file : old.files) {
    if (planned.count(file.path)) continue;
    std::string line = removeWritten(file.path, file.hash);
    if (!line.empty()) lines.push_back(line);
  }
  removeEmptyDirectories(&record.directories);
  writeRecord(dataDirectory, id, &record);
  for (const desktopDatabase& database : kDatabases) {
    std::string directory = dataDirectory + "/" + database.directory;
    if (exists(directory)) lines.push_back(runTool(database, directory));
  }
  return lines;
}

std::vector<std::string> uninstallDesktop(const std::string& appId,
                                          const std::string& dataDirectory) {
  requireOwnDirectories(dataDirectory, {installRecordDirectory(dataDirectory)});
  bool found;
  installRecord record = readRecord(dataDirectory, appId, &found);
  if (!found)
    throwMessage("'%s' is not installed in '%s': nothing to remove",
                 appId.c_str(), dataDirectory.c_str());
  std::vector<std::string> places = record.directories;
  for (const installRecord::file& file : record.files)
    places.push_back(directoryOf(file.path));
  requireOwnDirectories(dataDirectory, places);
  std::vector<std::string> lines;
  for (const installRecord::file& file : record.files) {
    std::string line = removeWritten(file.path, file.hash);
    if (!line.empty()) lines.push_back(line);
  }
  std::string recordPath = installRecordPath(dataDirectory, appId);
  if (unlink(recordPath.c_str()) != 0 && errno != ENOENT)
    throwMessage("Unable to remove '%s': %s", recordPath.c_str(),
                 strerror(errno));
  removeEmptyDirectories(&record.directories);
  for (const desktopDatabase& database : kDatabases) {
    std::string directory = dataDirectory + "/" + database.directory;
    if (!exists(directory)) continue;
    bool made = std::find(record.directories.begin(), record.directories.end(),
                          directory) != record.directories.end();
    if (made && holdsOnlyTheDatabase(database, directory)) {
      if (!removeTree(AT_FDCWD, directory))
        throwMessage("Unable to remove '%s': %s", directory.c_str(),
                     strerror(errno));
      lines.push_back("removed " + directory);
    } else {
      lines.push_back(runTool(database, directory));
    }
  }
  removeEmptyDirectories(&record.directories);
  handOverDirectories(dataDirectory, record.directories);
  return lines;
}
