/*
 * Makes the runtime that launcher-pack carries: it finds and checks a JDK, picks the modules the
 * jars need and links them with jlink into a runtime region file. The module list and the region
 * are kept in a private per-user cache under names hashed from everything that decides their
 * content, so a later run with the same JDK, jars and options reuses them. The constructor does
 * this in order: the cache must be open before modules are chosen, and the options depend on the
 * chosen modules. Without a cache, a temporary directory takes its place and is removed with the
 * object.
 */
#include "pack/linkedRuntime.h"

#include <errno.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>

#include "archive/mappedFile.h"
#include "archive/zipReader.h"
#include "carried/runtimeImage.h"
#include "pack/childCommand.h"
#include "pack/jdkTrust.h"
#include "pack/moduleChoice.h"
#include "pack/packedRuntime.h"
#include "pack/systemFloor.h"
#include "pack/systemLibraries.h"
#include "runtime/javaRuntimeSearch.h"
#include "runtime/javaRuntimeVersion.h"
#include "runtime/runtimeHome.h"
#include "util/canonicalPath.h"
#include "util/directoryEntries.h"
#include "util/fileHandles.h"
#include "util/pathText.h"
#include "util/posixFile.h"
#include "util/privateDirectory.h"
#include "util/removeTree.h"
#include "util/strings.h"
#include "util/textHash.h"

namespace {

// How many regions and module lists trimCache keeps, the most recently changed first.
const size_t kKeptRegions = 8;
const size_t kKeptModuleLists = 64;

// What identifies the JDK's content: its home, its release file, and the
// size and time of its modules (the jmods it links from, else the run-time
// image's lib/modules, which Java 24 and later link from).
std::string jdkKeyText(const jdkHome& jdk) {
  // The key starts with the home and the whole release file; when jmods cannot be read, the
  // signature of lib/modules stands in for them.
  std::string text = jdk.home + "\n" + jdk.release + "\n";
  std::string jmods = jdk.home + "/jmods";
  std::vector<directoryEntry> entries;
  if (!readDirectory(jmods, &entries))
    return text + "modules " + fileSignature(jdk.home + "/lib/modules");
  for (const directoryEntry& entry : entries)
    if (endsWith(entry.name, ".jmod"))
      text += entry.name + " " + fileSignature(jmods + "/" + entry.name) + "\n";
  return text;
}

// A hash of the file's content (two checksums and the size): the jars'
// identity for the module cache.
std::string contentHash(const std::string& path) {
  mappedFile file(path);
  uint32_t crc = libdeflate_crc32(0, file.data(), file.size());
  // Adler-32 starts from 1 and CRC-32 from 0, the values each checksum is defined to start from.
  uint32_t adler = libdeflate_adler32(1, file.data(), file.size());
  return std::to_string(file.size()) + " " + std::to_string(crc) + " " +
         std::to_string(adler);
}

// True when the jar holds a module descriptor (at its root or for a
// release under META-INF/versions): jdeps is not given such jars to
// analyse, their descriptors say what they require.
bool isModularJar(const std::string& jar) {
  zipReader reader(jar);
  for (const zipEntry& entry : reader.entries()) {
    const std::string& name = entry.name;
    if (name == "module-info.class") return true;
    if (startsWith(name, "META-INF/versions/") &&
        endsWith(name, "/module-info.class") &&
        name.find('/', 18) == name.size() - 18)
      return true;
  }
  return false;
}

std::string joined(const std::vector<std::string>& list, const char* between) {
  std::string text;
  for (const std::string& item : list)
    text += (text.empty() ? "" : between) + item;
  return text;
}

// The files of `directory` named `prefix`...`suffix`, most recently
// changed first.
std::vector<std::string> cacheFiles(const std::string& directory,
                                    const std::string& prefix,
                                    const std::string& suffix) {
  std::vector<std::pair<long long, std::string>> found;
  for (const std::string& name : directoryNames(directory)) {
    if (!startsWith(name, prefix) || !endsWith(name, suffix)) continue;
    struct stat status;
    std::string path = directory + "/" + name;
    // lstat with S_ISREG keeps links and directories out. Modification time in nanoseconds keeps
    // files changed within one second apart.
    if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
      found.push_back({(long long)status.st_mtim.tv_sec * 1000000000ll +
                           status.st_mtim.tv_nsec,
                       path});
  }
  // Reverse iterators sort newest first; on equal times the later path comes first.
  std::sort(found.rbegin(), found.rend());
  std::vector<std::string> paths;
  for (const auto& item : found) paths.push_back(item.second);
  return paths;
}

// Keeps the `keep` most recently used files of a kind.
void trimCache(const std::string& directory, const std::string& prefix,
               const std::string& suffix, size_t keep) {
  std::vector<std::string> files = cacheFiles(directory, prefix, suffix);
  for (size_t i = keep; i < files.size(); i++) unlink(files[i].c_str());
}

// A temporary directory in the cache, locked while it lives (so that
// another launcher-pack leaves it alone) and removed with its content.
class workDirectory {
 public:
  explicit workDirectory(const std::string& cache) {
    std::string pattern = cache + "/link-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data()))
      throwMessage("Unable to create a directory in '%s': %s", cache.c_str(),
                   strerror(errno));
    path = name.data();
    fd.reset(openFile(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    // The lock lasts while fd stays open; removeAbandonedWork tells live directories from
    // abandoned ones by it.
    if (fd.valid()) flock(fd.get(), LOCK_EX | LOCK_NB);
  }
  // The body runs before the member fd is closed, so the directory stays locked while it is
  // removed.
  ~workDirectory() { removeTree(AT_FDCWD, path); }
  workDirectory(const workDirectory&) = delete;
  workDirectory& operator=(const workDirectory&) = delete;
  std::string path;

 private:
  fileDescriptor fd;
};

// Removes the work directories that no launcher-pack holds any more (one
// that was interrupted).
void removeAbandonedWork(const std::string& cache) {
  for (const std::string& name : directoryNames(cache)) {
    if (!startsWith(name, "link-")) continue;
    std::string path = cache + "/" + name;
    fileDescriptor fd(
        openFile(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    // The non-blocking lock succeeds only when no other open descriptor holds one, that is, when
    // the run that made the directory has ended. It is held until fd closes after the removal.
    if (fd.valid() && flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
      removeTree(AT_FDCWD, path);
  }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

std::string seconds(double value) {
  char text[32];
  // For example, 2.345 becomes "2.3 s".
  snprintf(text, sizeof text, "%.1f s", value);
  return text;
}

}  // namespace

jdkHome findJdk(const std::string& jdk) {
  std::string home;
  if (jdk == "auto") {
    javaRuntimeChoice choice;
    try {
      choice = chooseJavaRuntime(nullptr, javaVersionRange());
    } catch (char* message) {
      // chooseJavaRuntime reports failure by throwing a char* message; it goes to ownedString and
      // is replaced by a message about --runtime auto.
      ownedString guard(message);
      throwMessage(
          "--runtime auto found no Java runtime (JAVA_HOME, PATH): "
          "name a JDK's home directory");
    }
    home = runtimeHomeOfProgram(choice.program.c_str());
    if (home.empty())
      throwMessage("--runtime auto: cannot tell the home of '%s'",
                   choice.program.c_str());
  } else {
    home = canonicalPathOf(jdk);
    if (home.empty())
      throwMessage("--runtime '%s': %s", jdk.c_str(), strerror(errno));
  }
  jdkHome found;
  found.home = home;
  // Both tools must be executable by this process: jlink links the runtime and jdeps scans the
  // jars.
  for (const char* tool : {"jlink", "jdeps"})
    if (access((home + "/bin/" + tool).c_str(), X_OK) != 0)
      throwMessage(
          "--runtime: '%s' is no JDK with jlink and jdeps (Java 11 or "
          "later): it has no bin/%s",
          home.c_str(), tool);
  // The whole release file is kept for the cache keys and the module list; a parsed version of 0
  // means none was found.
  found.release = readSmallFile(home + "/release");
  found.version = readReleaseVersion((home + "/release").c_str());
  if (found.version == 0)
    throwMessage("--runtime: '%s' has no release file giving its version",
                 home.c_str());
  if (found.version < 11)
    throwMessage(
        "--runtime: '%s' is Java %d; linking a runtime needs Java 11 "
        "or later",
        home.c_str(), found.version);
  return found;
}

linkedRuntime::linkedRuntime(const runtimeRequest& request,
                             const std::vector<std::string>& jars)
    : jdk(findJdk(request.jdk)), carryLibraries(request.carrySystemLibraries) {
  // Trust is checked before anything from the JDK runs; when allowed, the warning goes to told.
  std::string untrusted = checkJdkTrust(jdk.home, request.allowUntrustedJdk);
  if (!untrusted.empty()) told.push_back(untrusted);
  checkLocales(request.locales.empty() ? "all" : request.locales);
  // The cache must be open before chooseModules keeps its list there. The options need the chosen
  // modules, as jdk.localedata among them changes them.
  openCache();
  chosen = chooseModules(request, jars);
  bool localeData =
      std::find(chosen.begin(), chosen.end(), "jdk.localedata") != chosen.end();
  options = jlinkOptions(jdk.version, request.locales, localeData);

  // The region's number counts changes to what a region records (3: the
  // libraries every launch loads), so that an older kept region is not used.
  std::string keyText =
      "region 3 chunk " + std::to_string(kRuntimeChunkSize) + " level " +
      std::to_string(kRuntimeDeflateLevel) + "\n" + jdkKeyText(jdk) +
      "modules " + joined(chosen, ",") + "\noptions " + joined(options, " ") +
      "\nsystem-libraries " + (carryLibraries ? "carry" : "leave") + "\n";
  // Chunk size, deflate level, JDK content, modules, options and the carrying of system libraries
  // all enter the hash, so a change to any of them leads to another file name.
  region = cache + "/runtime-" + hashText(keyText) + ".region";
  privateFileCheck check = checkPrivateFile(region);
  if (check.found == privateFileCheck::trusted) {
    // Used now: the most recently used ones are kept.
    utimensat(AT_FDCWD, region.c_str(), nullptr, 0);
    told.push_back("runtime: reused the one linked before (" + region + ")");
    return;
  }
  if (check.found == privateFileCheck::untrusted) {
    told.push_back("runtime: not reusing '" + region + "', which " +
                   check.reason);
    unlink(region.c_str());
  }
  link(region);
}

linkedRuntime::~linkedRuntime() {
  if (temporary) removeTree(AT_FDCWD, cache);
}

void linkedRuntime::openCache() {
  std::string passedOver;
  std::string base = userCacheBase(&passedOver);
  std::vector<std::string> notes = textLines(passedOver);
  // The refusal is the first reason the cache cannot be used: a failing base directory, or with no
  // base the last place userCacheBase passed over, if any.
  std::string refusal = !base.empty()   ? preparePrivateDirectory(base)
                        : notes.empty() ? "no cache directory"
                                        : notes.back();
  if (refusal.empty()) {
    cache = base + "/launcher-pack";
    refusal = preparePrivateDirectory(cache);
  }
  if (refusal.empty()) {
    // Only with the cache ready are the link- directories of interrupted runs removed.
    removeAbandonedWork(cache);
    return;
  }
  told.push_back("runtime: no cache of linked runtimes (" + refusal +
                 "): it is linked anew each time");
  // The temporary directory serves this run alone: the destructor removes it, and link does not
  // trim it.
  char pattern[] = "/tmp/launcher-pack-XXXXXX";
  if (!mkdtemp(pattern))
    throwMessage("Unable to create a temporary directory: %s", strerror(errno));
  cache = pattern;
  temporary = true;
}

std::vector<std::string> linkedRuntime::chooseModules(
    const runtimeRequest& request, const std::vector<std::string>& jars) {
  std::set<std::string> available = parseReleaseModules(jdk.release);
  std::vector<std::string> added;
  for (const std::string& list : request.addModules)
    for (const std::string& module : splitModuleList(list)) {
      // An empty set means the release file lists no modules; then --add-modules names go
      // unchecked.
      if (!available.empty() && !available.count(module))
        throwMessage("--add-modules: the JDK '%s' has no module '%s'",
                     jdk.home.c_str(), module.c_str());
      added.push_back(module);
    }
  std::vector<std::string> extras =
      defaultExtraModules(jdk.version, available, request.locales);

  // What the jars need, from the cache when the same jars were scanned with
  // the same JDK before.
  std::string keyText = "modules 1\n" + jdkKeyText(jdk);
  for (const std::string& jar : jars) keyText += contentHash(jar) + "\n";
  // The key covers each jar's content in the given order, so the same jars in another order make
  // another list.
  std::string listFile = cache + "/modules-" + hashText(keyText);
  std::string listed;
  if (checkPrivateFile(listFile).found == privateFileCheck::trusted)
    listed = readSmallFile(listFile);
  if (listed.empty()) {
    std::vector<std::string> targets, found;
    for (const std::string& jar : jars) {
      // Modular jars are read with jar --describe-module; only the others go to jdeps, though
      // every jar is on its class path.
      if (!isModularJar(jar)) {
        targets.push_back(jar);
        continue;
      }
      commandResult described = runCommand(
          {jdk.home + "/bin/jar", "--describe-module", "--file", jar});
      std::vector<std::string> required =
          parseRequiredModules(described.out, available);
      found.insert(found.end(), required.begin(), required.end());
    }
    std::string failure;
    if (!targets.empty()) {
      std::vector<std::string> argv = {jdk.home + "/bin/jdeps",
                                       "--print-module-deps",
                                       "--ignore-missing-deps",
                                       "--multi-release",
                                       std::to_string(jdk.version),
                                       "--class-path",
                                       joined(jars, ":")};
      argv.insert(argv.end(), targets.begin(), targets.end());
      commandResult scan = runCommand(argv);
      jdepsReport report = parseJdepsOutput(scan.out);
      // A non-zero status or a report that found nothing is a failure. Its reason is the first
      // line of stderr, else stdout, else the exit status.
      if (scan.status != 0 || !report.found) {
        failure = firstLine(scan.err + "\n" + scan.out);
        if (failure.empty())
          failure = "exit status " + std::to_string(scan.status);
      }
      found.insert(found.end(), report.modules.begin(), report.modules.end());
      found.insert(found.end(), report.splitModules.begin(),
                   report.splitModules.end());
    }
    // The header line records the outcome, so a failed scan is cached too, and the same jars fall
    // back again without running jdeps.
    listed = failure.empty() ? "scanned\n" : "fallback " + failure + "\n";
    for (const std::string& module : unionOfModules({found}))
      listed += module + "\n";
    replaceFile(listFile, listed, false);
    trimCache(cache, "modules-", "", kKeptModuleLists);
  } else {
    // A reused list is touched, so trimCache keeps it among the most recent.
    utimensat(AT_FDCWD, listFile.c_str(), nullptr, 0);
  }

  std::vector<std::string> lines = textLines(listed);
  std::vector<std::string> found(lines.begin() + 1, lines.end());
  // lines[0] is the header written above; the rest are module names. On fallback, everything
  // found, including what the modular jars require, is replaced by java.se.
  if (startsWith(lines[0], "fallback ")) {
    told.push_back("runtime: jdeps could not scan the jars (" +
                   lines[0].substr(9) +
                   "): the runtime gets java.se and the default modules");
    found = {"java.se"};
  }
  return unionOfModules({found, extras, added});
}

void linkedRuntime::link(const std::string& target) {
  auto start = std::chrono::steady_clock::now();
  // The work directory lies inside the cache, so the region is renamed into place and appears
  // whole under its name. The directory is removed when link returns or throws.
  workDirectory work(cache);
  std::string image = work.path + "/image";
  std::vector<std::string> argv = {jdk.home + "/bin/jlink", "--add-modules",
                                   joined(chosen, ",")};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("--output");
  argv.push_back(image);
  commandResult linked = runCommand(argv);
  if (linked.status != 0)
    throwMessage("jlink failed (%s): %s", joined(argv, " ").c_str(),
                 firstLine(linked.err + "\n" + linked.out).c_str());
  // A zero status alone is not success: the image must hold an executable bin/java.
  if (access((image + "/bin/java").c_str(), X_OK) != 0)
    throwMessage("jlink made no bin/java in '%s'", image.c_str());
  // Libraries are carried into the image before the region is written, so the region holds them.
  if (carryLibraries) {
    std::vector<carriedLibrary> carried = carrySystemLibraries(image, &told);
    uint64_t size = 0;
    std::vector<std::string> names;
    for (const carriedLibrary& library : carried) {
      size += library.size;
      names.push_back(library.soname);
    }
    if (!carried.empty())
      told.push_back("runtime: carries " + std::to_string(carried.size()) +
                     " system libraries (" + megabytes(size) +
                     "): " + joined(names, ", "));
  }
  std::string made = work.path + "/runtime.region";
  // The system needs are measured on the final image, carried libraries included.
  writeRuntimeRegion(image, jdk.version, made,
                     formatSystemNeeds(measureRuntimeImage(image)));
  if (rename(made.c_str(), target.c_str()) != 0)
    throwMessage("Unable to create '%s': %s", target.c_str(), strerror(errno));
  // Only a user cache is trimmed; a temporary one goes whole with the object.
  if (!temporary) trimCache(cache, "runtime-", ".region", kKeptRegions);
  told.push_back("runtime: linked from " + jdk.home + " in " +
                 seconds(secondsSince(start)) +
                 (temporary ? "" : ", kept for the next time in " + cache));
}
