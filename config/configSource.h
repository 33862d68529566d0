// Reading a configuration source that the user can trust. A configuration
// decides which program runs (its "javapath", its options), so it is read
// only when nobody but the user and root could have written it, as OpenSSH
// reads its files under StrictModes: a file or directory of another user,
// or one that others may write, is refused rather than read. A symbolic
// link is followed, and both the link and what it leads to must pass.
//
// Design: docs/security.md.
#ifndef LAUNCHER_CONFIG_CONFIGSOURCE_H
#define LAUNCHER_CONFIG_CONFIGSOURCE_H

#include <string>

#include "util/fileHandles.h"
#include "util/pathTrust.h"

// The whole text of the configuration file `name`, relative to the
// directory open at `directoryFd` (AT_FDCWD for a path of its own), read
// through the one descriptor whose status is checked, so that the file
// checked is the file read. `shown` is the path that messages name.
// Throws "Unable to open '<shown>'" when it cannot be opened or is no
// regular file (a directory, a FIFO, a device), "Unable to read '<shown>':
// <reason>" when reading fails, and refusalMessage's message when the
// file, or the symbolic link `name` names, cannot be trusted
// (distrustOf for the effective user; a link must belong to the user or
// to root).
std::string readConfigurationFile(int directoryFd, const char* name,
                                  const char* shown);

// Opens the directory `path` of an "includedir", links followed. Returns
// no descriptor when it cannot be opened as a directory (it is missing, or
// a file): such a directive adds nothing. Throws refusalMessage's message
// when the directory, or the symbolic link `path` names, cannot be
// trusted, as readConfigurationFile does for a file.
fileDescriptor openConfigurationDirectory(const char* path);

// The one-line refusal to read `path`, a configuration file or (when
// `directory`) a configuration directory, for the reason `reason`
// (distrustOf's wording, read after "it"), with the way out: the command
// that takes away the write permission of others, or, for an entry of
// another user, that only the user's own and root's are read.
std::string refusalMessage(const char* path, const std::string& reason,
                           bool directory);

// Throws the refusal to use `path` (absolute), which a directive names for
// Java to read or run, when trust.ofNamedPath (util/pathTrust.h) finds a
// reason: "Refusing to use the <what> '<path>': it <reason>. " then the
// way out, as refusalMessage gives it. `what` names the use: "class path
// entry", "Java program"...
void checkNamedPath(pathTrust& trust, const char* path, const char* what);

// Opens the directory `path` (absolute) of an "addjars" or "addbootjars",
// links followed, once checkNamedPath has accepted an existing one (as
// "<what> directory": "class path directory") and its status, read
// through the descriptor, passes distrustOf: no other user may add a file
// to it. Returns no descriptor when it cannot be opened as a directory (it
// is missing, or a file): such a directive adds nothing.
fileDescriptor openClassPathDirectory(pathTrust& trust, const char* path,
                                      const char* what);

// Throws as checkNamedPath does when the entry `name` of the directory open
// at `directoryFd`, whose canonical path is `directory`, fails
// trust.ofListedEntry.
void checkListedEntry(pathTrust& trust, int directoryFd,
                      const std::string& directory, const char* name,
                      const char* what);

#endif
