// The bounded growth of the user's cache: each program's directory there
// (programCacheDirectory) records whose it is and when a launch last used
// it, and the directories of programs that are gone are removed once
// nobody has used them for a while.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_UTIL_PROGRAMCACHESWEEP_H
#define LAUNCHER_UTIL_PROGRAMCACHESWEEP_H

#include <ctime>
#include <string>

// The file in a program's directory that says whose it is (the program's
// path, one line) and, by its modification time, when a launch last used
// it. A directory without it is never removed by the sweep: it is not one
// of this layout, or was made by an earlier version.
extern const char kProgramRecord[];

// How long a directory of a program that is gone stays unused before the
// sweep removes it.
const time_t kUnusedProgramLifetime = 30 * 24 * 60 * 60;

// Notes in the program's directory `directory` (prepared for writing) that
// the program `executable` (its canonical path) uses it now: writes the
// record (O_EXCL, 0600, renamed into place) when it is missing or names
// another path, else sets its modification time to now when it is a day
// old or more, so that a launch writes at most once a day. Failures are
// ignored: the record only lets the directory be removed later.
void recordProgramUse(const std::string& directory,
                      const std::string& executable);

// Removes from the cache directory `root` the program directories that
// the sweep may take, other than `keep` (a name in `root`), at the time
// `now`: a directory of the user's (not a symbolic link, never followed)
// whose name is the one programCacheDirectory gives the path its record
// holds, whose record is a regular file of the user's older than
// kUnusedProgramLifetime, whose program no longer exists (nothing at its
// path, not even a link), and that nobody holds in use: no entry in it
// and no file in its subdirectories is locked (inUseLock.h); those locks
// are held while it is removed. Everything else in `root` stays, and
// failures leave what could not be removed.
void sweepOrphanedPrograms(const std::string& root, const std::string& keep,
                           time_t now);

#endif
