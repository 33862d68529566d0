// Extraction of the Java runtime that a packed program carries (see
// runtimeRegion.h) into the user's cache, once, and the check that later
// launches make instead.
//
// The runtime goes into `directory`/runtime-<key>, where `directory` is the
// program's own directory in the user's cache (programCacheDirectory) and
// the key identifies the runtime's content. Nothing another user could
// have written is handed to Java: the directory and its parent must be the
// user's own and writable by nobody else (prepareProgramCacheDirectory),
// and so must the runtime's directory and each of its files.
//
// Extraction works in a new directory of its own, "runtime-<key>.XXXXXX"
// (mode 0700), locked (flock) while it lives: every directory is made
// 0700, every file created new (O_EXCL, no link followed) 0600, or 0700
// when the packed file was executable, each chunk inflated on every
// processor and checked for its size and CRC as it is written. A check
// file is written last, then the directory is renamed into place under a
// lock on `directory`: launches at the same time each extract their own
// copy, the first rename wins and the others discard theirs and use it, so
// nobody sees a half-made runtime. Installing removes the runtimes of other
// keys (earlier versions of the program) and the temporary directories of
// launches that died (no longer locked). A failure removes what was made.
#ifndef LAUNCHER_CARRIED_RUNTIMEEXTRACTION_H
#define LAUNCHER_CARRIED_RUNTIMEEXTRACTION_H

#include <string>

#include "carried/runtimeRegion.h"

struct extractedRuntime {
  std::string home;      // the runtime's directory, holding bin/java
  bool madeNow = false;  // this call extracted it and put it in place
  std::string note;      // what happened, for the "+DEBUG" trace
};

// The name of the runtime's directory inside the program's directory:
// "runtime-" and the key.
std::string extractedRuntimeName(const runtimeRegion& region);

// Makes sure the runtime that the program file `program` carries in
// `region` lies whole in `directory` (absolute), extracting it when it is
// missing or damaged, and returns where. A later launch costs a few opens
// and status calls: the runtime's directory and check file, one read of
// the index, one status call per entry (each file still there, of its
// size, the user's own). Throws an owned message string naming the program
// and the reason when the directory cannot be trusted or made, the region
// is damaged, or writing fails ("...: No space left on device"); nothing
// that this call made is left behind then.
extractedRuntime provideExtractedRuntime(const char* program,
                                         const runtimeRegion& region,
                                         const std::string& directory);

#endif
