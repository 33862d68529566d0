#include "pack/systemLibraries.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "archive/elfDependencies.h"
#include "archive/loaderSearch.h"
#include "archive/mappedFile.h"
#include "pack/childCommand.h"
#include "pack/packedRuntime.h"
#include "util/canonicalPath.h"
#include "util/directoryEntries.h"
#include "util/fileHandles.h"
#include "util/pathText.h"
#include "util/pathTrust.h"
#include "util/posixFile.h"
#include "util/strings.h"

const char kCarriedLegalDirectory[] = "legal/system-libraries";

namespace {

// The sonames, up to their ".so", of what the system owns. The C
// library's family is on every system of its kind and must match its
// loader; the display's and the sound's libraries must match the user's
// display server, graphics driver and sound server, so a copy from the
// packing machine would be wrong where it is not missing.
const char* const kSystemOwned[] = {
    // the C library
    "ld-linux", "ld64", "libc", "libm", "libdl", "libpthread", "librt",
    "libresolv", "libutil", "libnsl", "libanl", "libmvec", "libBrokenLocale",
    "libnss_", "libthread_db",
    // the display: X11 and its extensions, xcb, OpenGL, EGL, Vulkan,
    // Wayland, the kernel's graphics drivers
    "libX", "libxcb", "libxkbcommon", "libGL", "libEGL", "libOpenGL", "libGLES",
    "libGLX", "libGLdispatch", "libvulkan", "libgbm", "libdrm", "libwayland-",
    // sound
    "libasound", "libpulse"};

// The libraries that a runtime's own library loads by name while it runs
// (dlopen) rather than through its needs, and that are carried with it:
// the JDK's font code draws text only through fontconfig. What else the
// JDK loads so (printing, the desktop's toolkit, smart cards) belongs to
// the system's services and desktop.
const struct {
  const char* loader;
  const char* loaded;
} kLoadedByName[] = {
    {"libawt_headless.so", "libfontconfig.so.1"},
    {"libawt_xawt.so", "libfontconfig.so.1"},
};

// The name up to ".so" ("libX11.so.6" -> "libX11"); the name when it has
// none.
std::string stem(const std::string& soname) {
  size_t at = soname.find(".so");
  return at == std::string::npos ? soname : soname.substr(0, at);
}

// `runPath` with $ORIGIN (or ${ORIGIN}) standing for `origin`.
std::string expandOrigin(const std::string& runPath,
                         const std::string& origin) {
  std::string text = runPath;
  for (const char* name : {"${ORIGIN}", "$ORIGIN"}) {
    size_t at;
    while ((at = text.find(name)) != std::string::npos)
      text.replace(at, strlen(name), origin);
  }
  return text;
}

// An ELF file of the image or a copy, with what it needs.
struct neededBy {
  std::string path;  // where it is read (for a copy: its source)
  elfDependencies dependencies;
};

// The dynamic ELF files under `directory` (regular files, links not
// followed), recursively, with their path relative to `image`.
void findElfFiles(const std::string& image, const std::string& relative,
                  std::vector<neededBy>* found) {
  std::string directory = relative.empty() ? image : image + "/" + relative;
  std::vector<directoryEntry> entries;
  if (!readDirectory(directory, &entries))
    throwMessage("Unable to read the directory '%s': %s", directory.c_str(),
                 strerror(errno));
  for (const directoryEntry& entry : entries) {
    std::string name =
        relative.empty() ? entry.name : relative + "/" + entry.name;
    std::string path = image + "/" + name;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      findElfFiles(image, name, found);
      continue;
    }
    if (!S_ISREG(status.st_mode)) continue;
    neededBy file;
    file.path = path;
    if (!readElfDependencies(path, &file.dependencies) ||
        !file.dependencies.dynamic)
      continue;
    for (const auto& byName : kLoadedByName)
      if (entry.name == byName.loader)
        file.dependencies.needed.push_back(byName.loaded);
    found->push_back(file);
  }
}

// The Debian package that installed the file found at `path`, "" when the
// package manager is missing or names none. Merged /usr systems record a
// library under /lib or /usr/lib: both forms are asked.
std::string packageOf(const std::string& path, const std::string& resolved) {
  std::vector<std::string> argv = {"/usr/bin/dpkg", "-S"};
  for (const std::string& candidate : {path, resolved}) {
    argv.push_back(candidate);
    if (startsWith(candidate, "/usr/"))
      argv.push_back(candidate.substr(4));
    else
      argv.push_back("/usr" + candidate);
  }
  commandResult asked = runCommand(argv);
  for (const std::string& line : textLines(asked.out)) {
    size_t colon = line.find(": ");
    if (colon == std::string::npos || line.find(", ") < colon) continue;
    std::string package = line.substr(0, colon);
    size_t architecture = package.find(':');
    if (architecture != std::string::npos) package.resize(architecture);
    return package;
  }
  return "";
}

// Writes `size` bytes at `data` into the new file `path` (mode 0600).
void writeNewFile(const std::string& path, const void* data, size_t size) {
  fileDescriptor fd(
      openFile(path.c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid())
    throwMessage("Unable to create '%s': %s", path.c_str(), strerror(errno));
  if (!writeAll(fd.get(), data, size) || close(fd.release()) != 0)
    throwMessage("Unable to write '%s': %s", path.c_str(), strerror(errno));
}

// Adds a note when the image's file `file`, which needs `soname` (to be
// carried in lib/), has a run path that leads elsewhere: the loader would
// not look in lib/ for it. A file without a run path (libjvm.so) is found
// through those of the files that load it.
void checkRunPath(const std::string& image, const neededBy& file,
                  const std::string& soname, std::vector<std::string>* notes) {
  const std::vector<std::string>& runPaths = file.dependencies.runPaths;
  if (runPaths.empty()) return;
  for (const std::string& runPath : runPaths) {
    std::string expanded = expandOrigin(runPath, directoryOf(file.path));
    if (canonicalPathOf(expanded) == canonicalPathOf(image + "/lib")) return;
  }
  notes->push_back("runtime: " + file.path.substr(image.size() + 1) +
                   " looks for " + soname + " in its run path (" + runPaths[0] +
                   "...), not in lib/ where it is carried: it may not be "
                   "found there");
}

// Makes the directory `path` unless it is there.
void makeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    throwMessage("Unable to create the directory '%s': %s", path.c_str(),
                 strerror(errno));
}

}  // namespace

bool isSystemOwnedLibrary(const std::string& soname) {
  std::string name = stem(soname);
  for (const char* owned : kSystemOwned) {
    std::string prefix = owned;
    bool isPrefix = prefix.back() == '_' || prefix.back() == '-' ||
                    prefix == "libX" || prefix == "libxcb" ||
                    prefix == "libGL" || prefix == "ld-linux";
    if (isPrefix ? startsWith(name, prefix) : name == prefix) return true;
  }
  return false;
}

std::string findLibraryToCarry(const std::string& soname,
                               const std::string& machine,
                               const std::vector<std::string>& runPaths,
                               const std::string& origin) {
  std::vector<std::string> directories;
  for (const std::string& runPath : runPaths) {
    std::string expanded = expandOrigin(runPath, origin);
    if (!expanded.empty()) directories.push_back(expanded);
  }
  for (const std::string& directory : loaderSearchDirectories("", machine, ""))
    directories.push_back(directory);
  elfDependencies found;
  return findSystemLibrary("", directories, soname, machine, &found);
}

std::vector<carriedLibrary> carrySystemLibraries(
    const std::string& image, std::vector<std::string>* notes) {
  std::vector<neededBy> pending;
  findElfFiles(image, "", &pending);
  std::set<std::string> present;
  for (const neededBy& file : pending) {
    present.insert(baseName(file.path));
    if (!file.dependencies.soname.empty())
      present.insert(file.dependencies.soname);
  }
  std::set<std::string> leftOut;
  std::vector<carriedLibrary> carried;
  pathTrust trust(getuid());
  makeDirectory(image + "/lib");
  // Breadth first: the image's files, then the copies' own needs.
  const size_t imageFiles = pending.size();
  const std::set<std::string> provided = present;
  for (size_t at = 0; at < pending.size(); at++) {
    neededBy file = pending[at];
    for (const std::string& soname : file.dependencies.needed) {
      if (at < imageFiles && !provided.count(soname) &&
          !isSystemOwnedLibrary(soname))
        checkRunPath(image, file, soname, notes);
      if (present.count(soname) || leftOut.count(soname) ||
          isSystemOwnedLibrary(soname))
        continue;
      std::string found = findLibraryToCarry(soname, file.dependencies.machine,
                                             file.dependencies.runPaths,
                                             directoryOf(file.path));
      if (found.empty()) {
        leftOut.insert(soname);
        notes->push_back("runtime: " + soname + ", which " +
                         baseName(file.path) +
                         " needs, is not on this machine: it is left to the "
                         "system the program runs on");
        continue;
      }
      pathDistrust distrust = trust.ofNamedPath(found);
      if (!distrust.reason.empty()) {
        leftOut.insert(soname);
        notes->push_back("runtime: not carrying '" + found + "', which " +
                         distrust.reason +
                         ": it is left to the system the program runs on");
        continue;
      }
      carriedLibrary library;
      library.soname = soname;
      library.source = canonicalPathOf(found);
      if (library.source.empty())
        throwMessage("Unable to resolve '%s': %s", found.c_str(),
                     strerror(errno));
      mappedFile content(library.source);
      library.size = content.size();
      writeNewFile(image + "/lib/" + soname, content.data(), content.size());
      library.package = packageOf(found, library.source);
      present.insert(soname);
      carried.push_back(library);
      neededBy copy;
      copy.path = library.source;
      readElfDependencies(library.source, &copy.dependencies);
      pending.push_back(copy);
    }
  }
  std::sort(carried.begin(), carried.end(),
            [](const carriedLibrary& a, const carriedLibrary& b) {
              return a.soname < b.soname;
            });
  if (carried.empty()) return carried;
  std::string record = formatCarriedLibraries(carried);
  writeNewFile(image + "/" + kCarriedLibrariesEntry, record.data(),
               record.size());
  std::set<std::string> packages;
  for (const carriedLibrary& library : carried)
    if (!library.package.empty()) packages.insert(library.package);
  for (const std::string& package : packages) {
    std::string copyright = "/usr/share/doc/" + package + "/copyright";
    std::string text;
    if (!trust.ofNamedPath(copyright).reason.empty() ||
        !readWholeFile(copyright, &text))
      continue;
    makeDirectory(image + "/legal");
    makeDirectory(image + "/" + kCarriedLegalDirectory);
    writeNewFile(image + "/" + kCarriedLegalDirectory + "/" + package,
                 text.data(), text.size());
  }
  return carried;
}

std::string describeCarriedLibrary(const carriedLibrary& library,
                                   bool licenceCarried) {
  std::string size;
  if (library.size < 1000000) {
    size = std::to_string((library.size + 500) / 1000) + " kB";
  } else {
    size = megabytes(library.size);
  }
  std::string text = library.soname + ", " + size;
  if (library.package.empty()) return text + ", package unknown";
  text += ", from " + library.package;
  if (licenceCarried)
    text += " (licence: " + std::string(kCarriedLegalDirectory) + "/" +
            library.package + ")";
  return text;
}
