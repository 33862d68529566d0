// What a packed program needs of the system it runs on, measured by
// launcher-pack from the ELF files it ships (the launcher image and the
// files of the carried runtime): the architecture, the GNU C library
// version (the highest GLIBC_ symbol version a file needs) and the shared
// libraries that neither the runtime nor the C library provides. The
// runtime's part is recorded in its region (carried/systemNeeds.h), which
// the launchers check before they extract it.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_PACK_SYSTEMFLOOR_H
#define LAUNCHER_PACK_SYSTEMFLOOR_H

#include <string>

#include "carried/systemNeeds.h"

// The portability level that packing warns above, unless --min-glibc
// says otherwise: the C library of the oldest systems still in wide use.
extern const char kDefaultMinGlibc[];

// True when `soname` is one of the C library's own: libc, libm, libdl,
// libpthread, librt, libresolv, libutil or the program loader (ld-linux*,
// ld64).
bool isGlibcLibrary(const std::string& soname);

// Measures every regular file of the runtime image `image` (jlink's output
// directory, with whatever was copied into it) that is an ELF file: each
// one's own C library version goes into glibcOf (named relative to the
// image, in byte order), the highest into glibc; a library one needs counts
// as a system library unless a file or link of that name lies anywhere in
// the image or isGlibcLibrary. architecture and interpreter are the first
// ones named, in byte order of the files. startLibraries are the system
// libraries that the java program, the Java VM and the libraries it loads
// as it starts (libjava, libjimage, libzip, libnio, libnet, libverify)
// need, directly or through other files of the image, with the symbol
// versions they need of each. Throws an owned message string when the image
// cannot be read or holds a damaged ELF file, or no ELF file at all.
systemNeeds measureRuntimeImage(const std::string& image);

// Fills `needs` with `runtime` (null when the program carries no runtime,
// or one whose needs are not recorded) together with the needs of the
// launcher image at `launcher`: the higher C library version, the
// libraries of both, the launcher's architecture and interpreter where the
// runtime names none; the launcher's own line in glibcOf comes first,
// named by its path. Returns false, leaving `needs` alone, when `launcher`
// is no ELF file. Throws as readElfDependencies does.
bool measureLauncherNeeds(const systemNeeds* runtime,
                          const std::string& launcher, systemNeeds* needs);

// What follows describeSystemNeeds when the program carries a runtime that
// records nothing of its needs.
extern const char kUnrecordedNeeds[];

// The one line that says what `needs` asks of a system: "runs on x86-64
// Linux with glibc 2.34 or later; needs from the system: libz.so.1,
// libjpeg.so.62", without the parts that do not apply.
std::string describeSystemNeeds(const systemNeeds& needs);

// The warning when `needs` asks for a newer C library than `minGlibc`
// ("2.28"): names the files that raise it, highest first (the first few,
// with their versions), and what would lower it: a runtime from a JDK
// built for older systems, or a launcher built for them where the launcher
// image (the file named by an absolute path) raises it. "" when it does
// not.
std::string glibcFloorWarning(const systemNeeds& needs,
                              const std::string& minGlibc);

#endif
