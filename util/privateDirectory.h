// Directories that only the user controls, for what the launcher keeps
// between launches (the start-up cache, extracted runtimes): a file there
// is handed to Java, so nobody else may be able to put one there.
#ifndef LAUNCHER_UTIL_PRIVATEDIRECTORY_H
#define LAUNCHER_UTIL_PRIVATEDIRECTORY_H

#include <string>

// Makes the directory `path` (absolute) and its missing parents, mode
// 0700, and checks it: it must be a directory itself, not a symbolic link,
// and its status, read through a descriptor opened without following a
// final link, must pass distrustOf for the effective user. Returns "" when
// it is ready, else why not, naming the directory ("'/tmp/c' is writable by
// other users").
std::string preparePrivateDirectory(const std::string& path);

// Why the file at `path` must not be handed to Java, "" when it may: it
// must be a regular file, not a symbolic link, that belongs to the
// effective user (not even to root: the user's own cache holds only what
// the user's launches made) and that nobody else can write. A missing file
// "is missing".
std::string distrustOfPrivateFile(const std::string& path);

// The directory for the effective user's caches: $XDG_CACHE_HOME when it is
// an absolute path of an existing directory that the effective user owns,
// else ".cache" in effectiveUserHome(); "" when there is no home.
std::string userCacheBase();

#endif
