// Packaging: joins a launcher image and an application's Java archives
// into one executable whose archive comment carries the launch directives
// (made and checked in directives.h; read back by "--show", show.h).
//
// Checked before anything is written: the archives, the launcher image, that
// the output is none of the inputs, the directives (through the launcher's
// own configuration reader, so a directive the launcher would refuse is
// refused here), their size and the main class. Every entry is checked as
// it is copied. The result is written to a temporary file beside the output
// and renamed over it, so a failure leaves no output behind. Failures are
// thrown as owned message strings.
#ifndef LAUNCHER_PACK_PACKER_H
#define LAUNCHER_PACK_PACKER_H

#include <cstdint>
#include <string>
#include <vector>

#include "archive/zipReader.h"
#include "desktop/description.h"
#include "pack/linkedRuntime.h"
#include "pack/systemFloor.h"

// How much content the jars' entries may hold together, uncompressed,
// unless the request says otherwise: far beyond any real application, far
// below what a zip bomb unpacks to.
const uint64_t kDefaultMaxInflatedSize = (uint64_t)8 << 30;

struct packRequest {
  std::string output;
  std::string launcher;
  std::string mainClass;  // "" when not given
  std::vector<std::string> vmParams;
  std::string directivesFile;  // "" when none
  bool startupCache = false;   // --startup-cache: a "startupcache" line
  // "--runtime" (jdk "" for none, "keep", "auto" or a JDK's home),
  // "--add-modules" and "--locales".
  runtimeRequest runtime;
  std::string jar;                     // the application
  std::vector<std::string> libraries;  // merged into it, in this order
  // The most content, in bytes, that the entries of all jars may declare
  // together (--max-inflated-size).
  uint64_t maxInflatedSize = kDefaultMaxInflatedSize;
  // --drop-class-path: the manifest's Class-Path loses what is not packed
  // too (planMerge).
  bool dropClassPath = false;
  // --min-glibc: packing warns when the program needs a newer GNU C
  // library than this.
  std::string minGlibc = kDefaultMinGlibc;
  // --app-id and the options that describe the program on the desktop.
  desktopRequest desktop;
};

// Writes request.output (mode 0755): the launcher image, then the Java
// runtime region when request.runtime asks for one (see packedRuntime.h),
// then the desktop region when request.desktop has an id
// (carried/desktopRegion.h), then one archive
// holding the entries of the jar and its libraries as planMerge orders them,
// their stored bytes copied unchanged, every offset counted from the start
// of the output. The archive comment holds the directives: "mainclass"
// (from the request, else from the jar's manifest unless the directives
// file names one), a "vmparam" line for each option, then the lines of the
// directives file. The same inputs give the same bytes. Returns the notes
// for the user: what the runtime is and where it came from, the systems the
// program runs on (describeSystemNeeds, of the launcher image and the
// runtime's record) with a warning above request.minGlibc
// (glibcFloorWarning), what merging left out.
//
// Before anything is inflated, each jar's entries are located and must not
// overlap (zipReader::checkLayout), and the sizes that all entries declare
// must not add up to more than request.maxInflatedSize: inflating stops at
// an entry's declared size, so packing never unpacks more than that. The
// application's manifest must be one that Java reads whole
// (readJavaManifest), and a main class taken from it must hold no control
// byte.
std::vector<std::string> packLauncher(const packRequest& request);

// Checks `jars` (borrowed) before anything of them is inflated: every entry
// located, no two entries of a jar overlapping (zipReader::checkLayout), and
// the sizes all entries declare adding up to at most `maxInflatedSize`.
// Throws naming the jar and the entry.
void checkJarsBeforeInflating(const std::vector<const zipReader*>& jars,
                              uint64_t maxInflatedSize);

// The launcher image used when none is named: launcher-unix beside this
// program, found through /proc/self/exe, else through `argv0`.
std::string defaultLauncherPath(const char* argv0);

#endif
