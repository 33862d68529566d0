// The files of a start-up cache directory. Each is named after the key of
// the launches it serves (16 hexadecimal digits) and a "." first:
//
//   KEY.jsa                         the class archive
//   KEY.jsa.ok                      its check file: the archive's size and
//                                   modification time when it was put in place
//   KEY.failed                      the last creation of the archive failed
//   KEY.creating                    held (locked) by the process creating it
//   KEY.classlist.XXXXXX            the class list a launch writes
//   KEY.classlist.creating.XXXXXX   that list, handed over to the creation
//   KEY.jsa.creating.PID            the archive being created
//
// Nothing else in the directory is touched: it may be one that the user
// named and keeps other files in.
//
// Design: docs/startup-cache.md.
#ifndef LAUNCHER_RUNTIME_CACHEFILES_H
#define LAUNCHER_RUNTIME_CACHEFILES_H

#include <string>

#include "util/fileHandles.h"

// True for the name (no directory) of one of the cache's own files.
bool isCacheName(const std::string& name);

// Creates a new, empty file named `prefix` + "XXXXXX" with the X's made
// unique (O_EXCL, mode 0600, close-on-exec) and returns its path, or ""
// with errno set when none can be made.
std::string createUniqueCacheFile(const std::string& prefix);

// True for a regular file that is not empty.
bool hasContent(const std::string& path);

// True when `file` is there and its check file (`file` + ".ok") still
// gives its size and modification time.
bool isWhole(const std::string& file);

// Puts the finished archive `made` in place as `finalFile` (mode 0600, then
// a rename), then writes its check file, then removes the key's failure
// note and the files of keys other than `key` in `directory`. False, with
// nothing of `made` left, when a step fails.
bool installArchive(const std::string& made, const std::string& finalFile,
                    const std::string& directory, const std::string& key);

// Removes the archives, check files and failure notes of keys other than
// `key` (those of another runtime, class path or set of options), but for
// archives that a launch holds in use (inUseLock.h), which stay with their
// check files until a later call finds them unused; and
// temporary files of any key that are a day old (left by a launch or a
// creation killed outright).
void removeOtherKeys(const std::string& directory, const std::string& key);

// Removes what creations of `key` that were killed left in `directory`:
// handed class lists other than `keep` and archives being made. Only for
// the process that holds the key's creation marker: no other creation of
// the key then runs (one that has not claimed the marker yet removes its
// own list when it finds the marker held or the archive made).
void removeLeftCreationFiles(const std::string& directory,
                             const std::string& key, const std::string& keep);

// True when the failure note `path` was written less than a day ago: the
// creation is not tried again on every launch, but again after a day.
bool failedRecently(const std::string& path);

// Writes the failure note `path`.
void noteFailure(const std::string& path);

// True when a living process holds the creation marker `path` (a marker
// left by a process that was killed is not held).
bool creationUnderway(const std::string& path);

// Takes the creation marker `path` for this process: creates it (O_EXCL,
// 0600, close-on-exec) and locks it, or takes over one that no living
// process holds. Returns the locked descriptor, which the caller keeps
// until it has removed the marker again, or an invalid one when another
// process holds it or it cannot be made.
fileDescriptor claimCreation(const std::string& path);

#endif
