// The canonical form of a path: absolute, every symbolic link resolved, no
// "." or ".." and no repeated "/" left.
#ifndef LAUNCHER_UTIL_CANONICALPATH_H
#define LAUNCHER_UTIL_CANONICALPATH_H

#include <string>

// Returns a new string (the caller frees it) holding the canonical form of
// the existing file or directory `path` (borrowed; relative to the working
// directory unless it starts with "/"), up to the system's longest path
// (PATH_MAX, 4096 bytes on Linux). Returns null, with errno set, when it
// cannot be resolved: a component is missing, is not a directory, cannot be
// searched, links form a loop, or the result would be longer.
char* createCanonicalPath(const char* path);

// The same as a std::string; empty when `path` cannot be resolved.
std::string canonicalPathOf(const std::string& path);

#endif
