#include "pack/systemFloor.h"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "archive/elfDependencies.h"
#include "util/directoryEntries.h"
#include "util/pathText.h"
#include "util/strings.h"

const char kDefaultMinGlibc[] = "2.28";
const char kUnrecordedNeeds[] =
    " (of the launcher alone: the Java runtime it carries records nothing of "
    "its needs)";

namespace {

// How many of the files that raise the floor the warning names.
const size_t kNamedFiles = 3;

// The files of a runtime that every launch loads, as named in its image:
// the java program and the libraries the Java VM loads as it starts (the
// VM itself, of whichever variant, is any libjvm.so).
const char* const kStartFiles[] = {
    "bin/java",      "lib/libjli.so", "lib/libjava.so", "lib/libjimage.so",
    "lib/libzip.so", "lib/libnio.so", "lib/libnet.so",  "lib/libverify.so",
};

// One ELF file measured.
struct measuredFile {
  std::string name;
  elfDependencies elf;
};

// Lists below `relative` ("" for the top) of the image at `root`: every
// name of a file or link into `names`, every regular file into `files`.
void listImage(const std::string& root, const std::string& relative,
               std::set<std::string>* names, std::vector<std::string>* files) {
  std::string path = relative.empty() ? root : root + "/" + relative;
  std::vector<directoryEntry> listing;
  if (!readDirectory(path, &listing))
    throwMessage("Unable to read '%s': %s", path.c_str(), strerror(errno));
  for (const directoryEntry& entry : listing) {
    std::string name =
        relative.empty() ? entry.name : relative + "/" + entry.name;
    struct stat status;
    if (lstat((root + "/" + name).c_str(), &status) != 0)
      throwMessage("Unable to read '%s': %s", (root + "/" + name).c_str(),
                   strerror(errno));
    if (S_ISDIR(status.st_mode)) {
      listImage(root, name, names, files);
      continue;
    }
    names->insert(entry.name);
    if (S_ISREG(status.st_mode)) files->push_back(name);
  }
}

// The C library version that `elf` needs: the highest GLIBC_ version it
// asks of any library; "" for none.
std::string glibcOf(const elfDependencies& elf) {
  std::vector<std::string> versions;
  for (const elfVersionNeed& need : elf.versionNeeds)
    versions.insert(versions.end(), need.versions.begin(), need.versions.end());
  return highestVersion(versions, "GLIBC_");
}

// Adds what `elf`, named `name`, needs to `needs`; a library counts only
// when `provided` says it is not there.
template <typename providedTest>
void addNeeds(const std::string& name, const elfDependencies& elf,
              const providedTest& provided, systemNeeds* needs) {
  if (needs->architecture.empty()) needs->architecture = elf.machine;
  if (needs->interpreter.empty()) needs->interpreter = elf.interpreter;
  std::string glibc = glibcOf(elf);
  if (!glibc.empty()) {
    needs->glibcOf.push_back({glibc, name});
    if (needs->glibc.empty() || compareDottedNumbers(glibc, needs->glibc) > 0)
      needs->glibc = glibc;
  }
  for (const std::string& library : elf.needed)
    if (!isGlibcLibrary(library) && !provided(library) &&
        std::find(needs->systemLibraries.begin(), needs->systemLibraries.end(),
                  library) == needs->systemLibraries.end())
      needs->systemLibraries.push_back(library);
}

bool isStartFile(const std::string& name) {
  if (baseName(name) == "libjvm.so") return true;
  for (const char* file : kStartFiles)
    if (name == file) return true;
  return false;
}

// The system libraries that the start files among `measured` need, with
// what they load of the runtime in turn (a file counts under its name and
// its soname), and the symbol versions they need of each.
std::vector<startLibrary> startLibrariesOf(
    const std::vector<measuredFile>& measured,
    const std::set<std::string>& names) {
  std::multimap<std::string, size_t> byName;
  std::vector<size_t> pending;
  for (size_t i = 0; i < measured.size(); i++) {
    byName.insert({baseName(measured[i].name), i});
    if (!measured[i].elf.soname.empty() &&
        measured[i].elf.soname != baseName(measured[i].name))
      byName.insert({measured[i].elf.soname, i});
    if (isStartFile(measured[i].name)) pending.push_back(i);
  }
  std::set<size_t> seen(pending.begin(), pending.end());
  std::map<std::string, std::set<std::string>> system;
  while (!pending.empty()) {
    const elfDependencies& elf = measured[pending.back()].elf;
    pending.pop_back();
    for (const std::string& library : elf.needed) {
      if (isGlibcLibrary(library)) continue;
      if (names.count(library) == 0) {
        std::set<std::string>& versions = system[library];
        for (const elfVersionNeed& need : elf.versionNeeds)
          if (need.library == library)
            versions.insert(need.versions.begin(), need.versions.end());
        continue;
      }
      auto range = byName.equal_range(library);
      for (auto it = range.first; it != range.second; ++it)
        if (seen.insert(it->second).second) pending.push_back(it->second);
    }
  }
  std::vector<startLibrary> libraries;
  for (const auto& library : system)
    libraries.push_back(
        {library.first, std::vector<std::string>(library.second.begin(),
                                                 library.second.end())});
  return libraries;
}

}  // namespace

bool isGlibcLibrary(const std::string& soname) {
  static const char* const kOwn[] = {
      "libc.so.",       "libm.so.",  "libdl.so.",
      "libpthread.so.", "librt.so.", "libresolv.so.",
      "libutil.so.",    "ld-linux",  "ld64.so."};
  for (const char* own : kOwn)
    if (startsWith(soname, own)) return true;
  return false;
}

systemNeeds measureRuntimeImage(const std::string& image) {
  std::set<std::string> names;
  std::vector<std::string> files;
  listImage(image, "", &names, &files);
  std::sort(files.begin(), files.end());
  std::vector<measuredFile> measured;
  for (const std::string& file : files) {
    measuredFile one;
    one.name = file;
    if (readElfDependencies(image + "/" + file, &one.elf))
      measured.push_back(one);
  }
  if (measured.empty())
    throwMessage("the runtime image '%s' holds no ELF file", image.c_str());
  systemNeeds needs;
  for (const measuredFile& file : measured)
    addNeeds(
        file.name, file.elf,
        [&](const std::string& library) { return names.count(library) > 0; },
        &needs);
  std::sort(needs.systemLibraries.begin(), needs.systemLibraries.end());
  needs.startLibraries = startLibrariesOf(measured, names);
  return needs;
}

bool measureLauncherNeeds(const systemNeeds* runtime,
                          const std::string& launcher, systemNeeds* result) {
  elfDependencies elf;
  if (!readElfDependencies(launcher, &elf)) return false;
  systemNeeds needs;
  addNeeds(
      launcher, elf, [](const std::string&) { return false; }, &needs);
  if (!runtime) {
    *result = needs;
    return true;
  }
  // The runtime's architecture and interpreter are the ones its record
  // names; the launcher's stand only where it names none.
  systemNeeds both = *runtime;
  if (both.architecture.empty()) both.architecture = needs.architecture;
  if (both.interpreter.empty()) both.interpreter = needs.interpreter;
  if (!needs.glibc.empty() &&
      (both.glibc.empty() || compareDottedNumbers(needs.glibc, both.glibc) > 0))
    both.glibc = needs.glibc;
  both.glibcOf.insert(both.glibcOf.begin(), needs.glibcOf.begin(),
                      needs.glibcOf.end());
  for (const std::string& library : needs.systemLibraries)
    if (std::find(both.systemLibraries.begin(), both.systemLibraries.end(),
                  library) == both.systemLibraries.end())
      both.systemLibraries.push_back(library);
  std::sort(both.systemLibraries.begin(), both.systemLibraries.end());
  *result = both;
  return true;
}

std::string describeSystemNeeds(const systemNeeds& needs) {
  std::string text = "runs on " + needs.architecture + " Linux";
  text += needs.glibc.empty() ? std::string(" with any C library")
                              : " with glibc " + needs.glibc + " or later";
  if (!needs.systemLibraries.empty()) {
    text += "; needs from the system: ";
    for (size_t i = 0; i < needs.systemLibraries.size(); i++)
      text += (i ? ", " : "") + needs.systemLibraries[i];
  }
  return text;
}

std::string glibcFloorWarning(const systemNeeds& needs,
                              const std::string& minGlibc) {
  if (needs.glibc.empty() || compareDottedNumbers(needs.glibc, minGlibc) <= 0)
    return "";
  std::vector<glibcOfFile> above;
  for (const glibcOfFile& file : needs.glibcOf)
    if (compareDottedNumbers(file.glibc, minGlibc) > 0) above.push_back(file);
  std::stable_sort(above.begin(), above.end(),
                   [](const glibcOfFile& a, const glibcOfFile& b) {
                     return compareDottedNumbers(a.glibc, b.glibc) > 0;
                   });
  std::string named;
  for (size_t i = 0; i < above.size() && i < kNamedFiles; i++)
    named += (i ? ", " : "") + above[i].file + " (" + above[i].glibc + ")";
  if (above.size() > kNamedFiles)
    named += " and " + std::to_string(above.size() - kNamedFiles) + " more";
  // The launcher image is named by its path, the runtime's files relative
  // to the runtime.
  bool launcher = false, runtime = false;
  for (const glibcOfFile& file : above)
    (file.file[0] == '/' ? launcher : runtime) = true;
  std::string text = "warning: the packed program needs glibc " + needs.glibc +
                     ", newer than " + minGlibc + " (--min-glibc)";
  if (!named.empty()) text += ", because of " + named;
  text += "; it does not run on older systems. ";
  if (launcher && runtime)
    return text +
           "A runtime from a JDK built for older systems, and a launcher "
           "built for them, would lower it.";
  if (launcher)
    return text + "A launcher built for older systems would lower it.";
  return text + "A runtime from a JDK built for older systems would lower it.";
}
