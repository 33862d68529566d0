// Reading a symbolic link, whatever the length of its target.
#ifndef LAUNCHER_UTIL_LINKTARGET_H
#define LAUNCHER_UTIL_LINKTARGET_H

// Returns a new string holding the target of the symbolic link `path` as
// written in the link (not resolved further), or null when `path` is no
// link or cannot be read. The caller frees it.
char* createLinkTarget(const char* path);

#endif
