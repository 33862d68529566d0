// Removal of a whole directory tree that the launcher made (an extracted
// runtime, a temporary link), without ever following a symbolic link out
// of it.
#ifndef LAUNCHER_UTIL_REMOVETREE_H
#define LAUNCHER_UTIL_REMOVETREE_H

#include <string>

// Removes `name` in the directory open as `parentFd` (AT_FDCWD for the
// working directory; `name` may then be any path): a file or a symbolic
// link is unlinked, a directory emptied first, depth first. A symbolic link
// is removed, never followed. True when it is gone (also when it was
// missing); false, with errno set, when something could not be removed
// (what could be is gone all the same).
bool removeTree(int parentFd, const std::string& name);

#endif
