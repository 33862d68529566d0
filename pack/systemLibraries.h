// The shared libraries that a linked runtime needs from the system it runs
// on, carried with it: launcher-pack copies them from the packing machine
// into the runtime image's lib/ directory, where the runtime's own
// libraries look first ($ORIGIN), so that the packed program runs where
// they are not installed. Left to the system are the C library's own
// (libc, libm, libdl, libpthread, librt, libresolv, libutil, the dynamic
// loader...) and those that belong to the user's display and sound (X11,
// xcb, OpenGL, EGL, Wayland, ALSA, PulseAudio...): see
// isSystemOwnedLibrary.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_PACK_SYSTEMLIBRARIES_H
#define LAUNCHER_PACK_SYSTEMLIBRARIES_H

#include <string>
#include <vector>

#include "runtime/carriedLibraries.h"

// Where the copyright files of the carried libraries' packages go in the
// image: <this>/<package>.
extern const char kCarriedLegalDirectory[];

// True when the library named `soname` belongs to the system the runtime
// runs on and is never carried: the C library's family and the libraries
// of the user's display and sound.
bool isSystemOwnedLibrary(const std::string& soname);

// Where the dynamic loader of the packing machine would find `soname` for
// a file of ELF machine `machine` ("x86-64", as readElfDependencies names
// it) whose run paths are `runPaths`, with $ORIGIN standing for `origin`:
// those run paths, then the directories of the loader's configuration and
// the architecture's standard directories (loaderSearchDirectories, without
// LD_LIBRARY_PATH). A candidate of another machine is passed over, as the
// loader does. Returns the path as found (a link, often), "" when there is
// none.
std::string findLibraryToCarry(const std::string& soname,
                               const std::string& machine,
                               const std::vector<std::string>& runPaths,
                               const std::string& origin);

// Copies into `image` (a runtime image that jlink made) every shared
// library that its ELF files need (and libfontconfig, which the JDK's font
// code loads by name) and that neither the image holds nor the system owns,
// following the copies' own needs, each under its soname in lib/, with the
// record (kCarriedLibrariesEntry) and, where the packing machine's package
// manager names the package, its copyright file in kCarriedLegalDirectory. Only
// files that the user or root owns and that nobody else can change are copied
// (pathTrust); a library that is not found, or not trusted, is left to the
// system, and `notes` says so. Returns the carried libraries, sorted by soname.
// Throws an owned message string when a file cannot be read or written.
std::vector<carriedLibrary> carrySystemLibraries(
    const std::string& image, std::vector<std::string>* notes);

// What "--show" says about one carried library: "libz.so.1, 121 kB, from
// zlib1g (licence: legal/system-libraries/zlib1g)" when `licenceCarried`,
// without the part in parentheses otherwise, or "libz.so.1, 121 kB,
// package unknown"; sizes of a million bytes and more as "2.2 MB".
std::string describeCarriedLibrary(const carriedLibrary& library,
                                   bool licenceCarried);

#endif
