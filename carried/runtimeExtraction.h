// Extraction of the Java runtime that a packed program carries
// (runtimeRegion.h) into the program's directory in the user's cache, once,
// and the check that later launches make instead.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_CARRIED_RUNTIMEEXTRACTION_H
#define LAUNCHER_CARRIED_RUNTIMEEXTRACTION_H

#include <string>

#include "carried/runtimeRegion.h"
#include "util/fileHandles.h"

struct extractedRuntime {
  std::string home;      // the runtime's directory, holding bin/java
  bool madeNow = false;  // this call extracted it and put it in place
  std::string note;      // what happened, for the "+DEBUG" trace
  // The runtime marked in use (a shared lock on its check file, from
  // lockInUse), which the launch holds for as long as its Java runs
  // (launchContext::holdInUse); invalid when it could not be taken.
  fileDescriptor inUse;
};

// The name of the runtime's directory inside the program's directory:
// "runtime-" and the key.
std::string extractedRuntimeName(const runtimeRegion& region);

// Makes sure the runtime that the program file `program` carries in
// `region` lies whole in `directory`/runtime-<key> (`directory` absolute: the
// programCacheDirectory, which prepareProgramCacheDirectory must find the
// user's alone), extracting it when it is missing or damaged, and returns
// where. The runtime's directory and each of its files must pass
// distrustOfOwn, or it is extracted again. A whole runtime is used as it
// lies also where the user can no longer write `directory` (a read-only
// mount, mode 0500); only extracting needs to.
//
// Extraction works in a new directory "runtime-<key>.XXXXXX" (mode 0700),
// locked (flock) while it lives: directories 0700, files created new
// (O_EXCL, no link followed) 0600, or 0700 when packed executable, each
// chunk checked for its size and CRC as it is written; a check file holding
// the key is written last, then the directory is renamed into place under a
// lock on `directory`. Of launches at the same time the first rename wins
// and the others discard their copy. The runtime returned is marked in use
// before it is checked. Installing removes the runtimes of other keys that
// no launch holds in use and the temporary directories that no launch holds
// locked; a launch that finds its runtime in place removes both too
// (killed launches left the one, running ones kept the other), never by
// their age. A message about writing names the size of the whole runtime.
//
// A later launch costs a few opens and status calls: the runtime's
// directory and check file, one read of the index, one status call per
// entry. Throws an owned message string naming the program and the reason
// when the directory cannot be trusted or made, the region is damaged, or
// writing fails ("...: No space left on device"); nothing that this call
// made is left behind then, whatever is thrown.
extractedRuntime provideExtractedRuntime(const char* program,
                                         const runtimeRegion& region,
                                         const std::string& directory);

#endif
