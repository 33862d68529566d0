/*
 * Decides whether this system can start a carried Java runtime, before any of it is extracted.
 * findSystemShortfall runs the checks in a fixed order (architecture, glibc symbol version,
 * program interpreter, start libraries) and returns at the first need the system fails, with a
 * detail sentence. systemShortfallMessage then puts the shared opening before that detail and adds
 * install advice suited to the kind of shortfall. Reading the C library's release banner means
 * scanning the whole library, so findSystemShortfall does it only when a glibc message needs it.
 */
#include "carried/systemCheck.h"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "archive/elfDependencies.h"
#include "archive/loaderSearch.h"
#include "archive/mappedFile.h"
#include "util/pathText.h"

#if defined(__x86_64__)
// Chosen at compile time from the compiler's predefined machine macros and compared as text with
// the architecture a runtime records.
const char kOwnArchitecture[] = "x86-64";
#elif defined(__aarch64__)
const char kOwnArchitecture[] = "aarch64";
#elif defined(__i386__)
const char kOwnArchitecture[] = "i386";
#elif defined(__arm__)
const char kOwnArchitecture[] = "arm";
#elif defined(__riscv) && __riscv_xlen == 64
const char kOwnArchitecture[] = "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
const char kOwnArchitecture[] = "ppc64le";
#elif defined(__powerpc64__)
const char kOwnArchitecture[] = "ppc64";
#elif defined(__s390x__)
const char kOwnArchitecture[] = "s390x";
#else
const char kOwnArchitecture[] = "unknown";
#endif

namespace {

// What a user reads when the carried runtime cannot run here.
const char kMessageStart[] = "This program's Java runtime ";
const char kNeedsGlibc[] = "needs glibc %s or later; this system has %s";
const char kNeedsAnyGlibc[] = "needs the GNU C library (this system has none)";
const char kOtherArchitecture[] = "is built for %s; this system runs %s";
const char kNoInterpreter[] =
    "needs the program loader %s, which this system lacks";
const char kNoLibrary[] = "needs %s, which this system lacks";
const char kOlderLibrary[] = "needs %s of %s; this system's ";
const char kLacksIt[] = " lacks it";
const char kInstall[] = ". Install %s, or ask for a build for %s.";
const char kInstallLibrary[] = ". Install %s, or the package that provides %s.";
const char kInstallNewerLibrary[] = ". Install %s, or a newer %s.";
const char kOlderSystems[] = "older systems";
const char kThisSystem[] = "this system";

// `format` with its "%s" replaced by `a`, then `b`.
std::string filled(const char* format, const std::string& a,
                   const std::string& b = "") {
  // A format without "%s" comes back unchanged, and `b` is dropped when there is only one.
  std::string text = format;
  size_t at = text.find("%s");
  if (at == std::string::npos) return text;
  text.replace(at, 2, a);
  // The search starts after the inserted `a`, so a "%s" inside `a` is never filled with `b`:
  // filled("needs %s of %s; ", "ZLIB_9.9", "libz.so.1") gives "needs ZLIB_9.9 of libz.so.1; ".
  at = text.find("%s", at + a.size());
  if (at != std::string::npos) text.replace(at, 2, b);
  return text;
}

// The release that the C library at `path` states in its banner ("... stable
// release version 2.31."); "" when it states none.
std::string releaseOf(const std::string& path) {
  static const char kBanner[] = "release version ";
  try {
    mappedFile file(path);
    const char* bytes = reinterpret_cast<const char*>(file.data());
    // Only the first occurrence of the banner in the mapped file counts.
    const void* found = memmem(bytes, file.size(), kBanner, sizeof kBanner - 1);
    if (!found) return "";
    const char* start = static_cast<const char*>(found) + sizeof kBanner - 1;
    const char* end = start;
    const char* limit = bytes + file.size();
    while (end < limit && ((*end >= '0' && *end <= '9') || *end == '.')) end++;
    std::string release(start, end);
    while (!release.empty() && release.back() == '.') release.pop_back();
    return release;
  } catch (char* message) {
    delete[] message;
    return "";
  }
}

// findSystemGlibc without the release, which reading the library's banner
// costs a scan of the whole library: only a message needs it.
systemGlibc findSystemLibc(const std::string& root,
                           const std::string& architecture) {
  elfDependencies libc;
  systemGlibc found;
  // `libc` receives the version definitions of the libc.so.6 that was found; the path is "" when
  // no library of that architecture exists in the standard directories.
  found.path = findSystemLibrary(root, standardLibraryDirectories(architecture),
                                 "libc.so.6", architecture, &libc);
  if (!found.path.empty())
    found.defines = highestVersion(libc.versionDefinitions, "GLIBC_");
  return found;
}

// Fills in the release of `glibc`, found by findSystemLibc.
void addRelease(systemGlibc* glibc) {
  glibc->release = releaseOf(glibc->path);
  // Without a banner, the message shows the defined version instead of an empty release.
  if (glibc->release.empty()) glibc->release = glibc->defines;
}

}  // namespace

systemGlibc findSystemGlibc(const std::string& root,
                            const std::string& architecture) {
  systemGlibc found = findSystemLibc(root, architecture);
  if (!found.path.empty()) addRelease(&found);
  return found;
}

systemShortfall findSystemShortfall(const systemNeeds& needs,
                                    const std::string& architecture,
                                    const std::string& libraryPath) {
  systemShortfall found;
  // A mismatch returns at once, so none of the library checks run.
  if (needs.architecture != architecture) {
    found.what = systemShortfall::architecture;
    found.detail = filled(kOtherArchitecture, needs.architecture, architecture);
    return found;
  }
  if (!needs.glibc.empty()) {
    systemGlibc have = findSystemLibc("", architecture);
    // Compares against the defined version, not the release: a need of "2.34" against defines
    // "2.30" compares greater and ends here.
    if (have.path.empty() ||
        compareDottedNumbers(needs.glibc, have.defines) > 0) {
      // The banner scan happens only on this failing path, where the message shows the release.
      if (!have.path.empty()) addRelease(&have);
      found.what = systemShortfall::glibc;
      found.detail = have.path.empty()
                         ? std::string(kNeedsAnyGlibc)
                         : filled(kNeedsGlibc, needs.glibc, have.release);
      return found;
    }
  }
  struct stat status;
  // stat follows symbolic links, so a link to a regular file passes, while a missing path or a
  // directory such as "/lib64" fails.
  if (!needs.interpreter.empty() &&
      (stat(needs.interpreter.c_str(), &status) != 0 ||
       !S_ISREG(status.st_mode))) {
    found.what = systemShortfall::interpreter;
    found.detail = filled(kNoInterpreter, needs.interpreter);
    return found;
  }
  // A record with no start libraries skips the search-directory lookup entirely.
  if (needs.startLibraries.empty()) return found;
  // The directories are computed once and shared by every library looked up below.
  std::vector<std::string> directories =
      loaderSearchDirectories("", architecture, libraryPath);
  for (const startLibrary& library : needs.startLibraries) {
    elfDependencies have;
    std::string path =
        findSystemLibrary("", directories, library.soname, architecture, &have);
    if (path.empty()) {
      found.what = systemShortfall::library;
      found.soname = library.soname;
      found.detail = filled(kNoLibrary, library.soname);
      return found;
    }
    // Each needed symbol version must appear among the found library's definitions; the first
    // missing one is reported together with the path of the library that lacks it.
    for (const std::string& version : library.versions)
      if (std::find(have.versionDefinitions.begin(),
                    have.versionDefinitions.end(),
                    version) == have.versionDefinitions.end()) {
        found.what = systemShortfall::library;
        found.soname = library.soname;
        found.olderLibrary = true;
        found.detail =
            filled(kOlderLibrary, version, library.soname) + path + kLacksIt;
        return found;
      }
  }
  return found;
}

std::string systemShortfallMessage(const systemShortfall& shortfall,
                                   const javaVersionRange& wanted) {
  // Library advice names the soname, either to install or to upgrade; other kinds suggest a build
  // for older systems (glibc) or for this system (architecture, interpreter).
  if (shortfall.what == systemShortfall::library)
    return kMessageStart + shortfall.detail +
           filled(
               shortfall.olderLibrary ? kInstallNewerLibrary : kInstallLibrary,
               wanted.describe(), shortfall.soname);
  return kMessageStart + shortfall.detail +
         filled(kInstall, wanted.describe(),
                shortfall.what == systemShortfall::glibc ? kOlderSystems
                                                         : kThisSystem);
}
