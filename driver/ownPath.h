// The launcher's own path: the executable file whose configuration, appended
// archive and restart belong to this launch.
//
// Argument 0 is what the starter chose to pass. A shell passes the path it
// ran, but a desktop environment or "exec -a" may pass a bare name that
// PATH resolves to another program, or to nothing. So the path that
// argument 0 gives is used only when it names the file that is running;
// then, through a symbolic link, the configuration beside the link is still
// found first. Otherwise the system's path of the running file is used.
#ifndef LAUNCHER_DRIVER_OWNPATH_H
#define LAUNCHER_DRIVER_OWNPATH_H

#include <sys/stat.h>

// Returns a new string: the own path for `argument0` (may be null), or null
// when none can be found. The caller frees it. Combines createExePath
// (argument 0 made absolute or found along PATH) with
// createRunningExecutablePath as chooseOwnPath describes.
char* createOwnPath(const char* argument0);

// The choice that createOwnPath makes. `fromArgument` is the path derived
// from argument 0 and `fromSystem` the system's path of the running file,
// each an owned string or null; both pass to this function, which returns
// one of them (or null) and frees the other. `running` identifies the
// running file; it is read only when `fromSystem` is set.
//
// - The system cannot tell (`fromSystem` null): `fromArgument`, as before.
// - `fromArgument` names the running file (same device and inode, links
//   followed): `fromArgument`.
// - Otherwise `fromSystem`, when it still names the running file.
// - Otherwise (the running file was removed or replaced since it started,
//   and neither path names it): `fromArgument`.
char* chooseOwnPath(char* fromArgument, char* fromSystem,
                    const struct stat& running);

#endif
