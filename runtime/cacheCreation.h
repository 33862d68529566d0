// The creation of a start-up cache's class archive from a class list, in a
// detached background process of its own, so that no launch the user waits
// for does the work: the runtime's own java program dumps the archive
// (-Xshare:dump), and the archive is renamed into place with its check file
// written last (see cacheFiles.h for the names).
//
// Design: docs/startup-cache.md.
#ifndef LAUNCHER_RUNTIME_CACHECREATION_H
#define LAUNCHER_RUNTIME_CACHECREATION_H

#include <string>
#include <vector>

struct archiveCreation {
  std::string directory;  // the cache directory
  std::string key;
  // The class list, handed over: the creation removes it, whatever happens.
  std::string listFile;
  // The java program and its options up to the archive's own: the launch's
  // options that shape the archive, -Xshare:dump and the class path. The
  // creation adds -XX:SharedClassListFile and -XX:SharedArchiveFile.
  std::vector<std::string> command;
  // Variables removed from the environment of the creation's java program.
  std::vector<std::string> unset;
  // True when the runtime that wrote the list runs in this process (in
  // process, the exit hook): the creation then waits until this process
  // has ended, so that every line the runtime buffered has reached the list.
  bool waitForThisProcess = false;
};

// Starts the creation of `creation` in a background process and returns at
// once; never throws. The background process leaves this process's session
// (so the terminal's signals and its closing do not reach it), has its
// standard streams on /dev/null and no other descriptor of this process
// open, runs at a lower priority (nice 10) and:
//  - does nothing but remove the list when another process is creating the
//    same key's archive (it holds KEY.creating) or the archive is already
//    in place;
//  - drops a last line that the runtime did not finish (a runtime killed
//    while it wrote), then runs the command;
//  - on success (status 0, a file that is not empty) renames the archive
//    into place, writes its check file and removes other keys' files; on
//    a failure of its own writes KEY.failed, so that launches do not try
//    again for a day; a dump stopped from outside (wasStoppedFromOutside:
//    killed, or ended with the session) writes none, and the next launch
//    that lists classes tries again;
//  - on every way out, removes its temporary archive and the marker it
//    holds, and the list last: once the list is gone, so is all else.
// Every string it needs is copied before the fork. When the fork fails,
// the list is removed.
void startCreation(const archiveCreation& creation);

#endif
