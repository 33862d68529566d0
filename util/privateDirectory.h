// Directories that only the user controls, for what the launcher keeps
// between launches (the start-up cache, extracted runtimes): a file there
// is handed to Java, so nobody else may be able to put one there.
//
// Design: docs/security.md.
#ifndef LAUNCHER_UTIL_PRIVATEDIRECTORY_H
#define LAUNCHER_UTIL_PRIVATEDIRECTORY_H

#include <sys/stat.h>

#include <string>

// What a private directory is prepared for: writing into it (the usual
// case), or reading what is already there, which a directory the user can
// no longer write (a read-only mount, mode 0500) still allows.
enum class directoryUse { writing, reading };

// Makes the directory `path` (absolute) and its missing parents, mode
// 0700, and checks it: every directory on the way from "/" must be one
// that nobody but the user and root can change (pathTrust's
// ofEveryDirectory, walked before anything is made), `path` must be a
// directory itself, not a symbolic link, and its status, read through a
// descriptor opened without following a final link, must pass distrustOf
// for the effective user; for writing, the user must be able to write it.
// Returns "" when it is ready, else why not, naming the directory ("'/tmp/c'
// is writable by other users").
std::string preparePrivateDirectory(const std::string& path,
                                    directoryUse use = directoryUse::writing);

// Why the status `status` of something that the user's launches made (a
// file or directory of the user's cache) cannot be trusted, "" when it
// can: it must belong to the effective user, not even to root, and be
// writable by nobody else (distrustOf).
std::string distrustOfOwn(const struct stat& status);

// What checkPrivateFile finds.
struct privateFileCheck {
  enum outcome { trusted, missing, untrusted };
  outcome found = missing;
  // Why it is untrusted ("is a symbolic link", "belongs to user 1001",
  // "is writable by other users"); "" otherwise.
  std::string reason;
};

// Whether the file at `path` may be handed to Java: trusted when it is a
// regular file, not a symbolic link, that passes distrustOfOwn (the user's
// own cache holds only what the user's launches made); missing when there
// is nothing there; else untrusted, saying why.
privateFileCheck checkPrivateFile(const std::string& path);

// The directory for the effective user's caches: $XDG_CACHE_HOME when it
// is an absolute path of a directory that the effective user owns, not a
// symbolic link, on a way from "/" that nobody else can change
// (ofEveryDirectory); one that is missing is made then (mode 0700, with
// its missing parents, as preparePrivateDirectory makes them). A relative
// one is ignored. Else ".cache" in effectiveUserHome() under the same
// rules, made when missing; "" when there is no home or neither passes
// (nor can be made: a home of /nonexistent). Each choice passed over adds
// why to `*passedOver` (when not null), one line each ("XDG_CACHE_HOME
// '/tmp/c' is passed over: it is a symbolic link").
std::string userCacheBase(std::string* passedOver = nullptr);

// The name of the program's own directory in a cache directory, for the
// program `executable` (its canonical path): its file name and a short
// hash of its path ("app-1a2b3c4d").
std::string programDirectoryName(const std::string& executable);

// The program's own directory in the user's cache, which its start-up
// cache and the Java runtime it carries share, for the program `executable`
// (its canonical path): userCacheBase(passedOver), then
// programDirectoryName ("/home/u/.cache/app-1a2b3c4d"). A user without a
// cache directory (no home, a home that is not theirs) gets one of their
// own under the temporary directory instead: "<program name>-<uid>" in
// $TMPDIR when that is absolute and the way to it passes, else in /tmp,
// made with mode 0700 when missing and refused when it is not a directory
// of the user's of mode 0700 ("/tmp/app-1000/app-1a2b3c4d"); its choice
// adds a line "using '/tmp/app-1000' under /tmp: ..." to `*passedOver`, and
// its refusal a line saying what to set. "" when no directory passes.
std::string programCacheDirectory(const std::string& executable,
                                  std::string* passedOver = nullptr);

// preparePrivateDirectory for the directory above `directory`, then for
// `directory` itself: a programCacheDirectory, where nobody but the user
// may have written the user's cache directory either. "" when both are
// ready, else why not. For reading, neither is made nor needs to be
// writable.
std::string prepareProgramCacheDirectory(
    const std::string& directory, directoryUse use = directoryUse::writing);

#endif
