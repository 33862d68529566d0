// The default class-data archive of a runtime that lacks one: a linked
// runtime carried inside a program is shipped without it (it would add
// 6 to 8 MB to the file and is not reproducible on every Java version),
// and its JVM starts markedly slower without it.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_RUNTIME_DEFAULTCLASSARCHIVE_H
#define LAUNCHER_RUNTIME_DEFAULTCLASSARCHIVE_H

#include <string>

// When the runtime at `home` has no lib/server/classes.jsa, the user may
// write lib/server (a runtime in a cache that has become read-only is used
// as it is), no dump of it is under way (lib/server/classes.jsa.creating,
// held by the dump) and none failed on its own within the last day
// (lib/server/classes.jsa.failed), starts a detached background process
// (a session of its own, output discarded, lowest priority) that waits
// until the current process has ended (the launch, whatever Java it
// became), then creates the archive with the runtime's own "java
// -Xshare:dump" under a temporary name (in "/" and without
// JAVA_TOOL_OPTIONS, JDK_JAVA_OPTIONS and _JAVA_OPTIONS, as the start-up
// cache's creation runs) and renames it into place. A dump that was killed
// is tried again by the next launch that calls this. Returns at once;
// never throws. Whether it succeeds is only seen in the file. Costs one
// status call where the archive is there.
void createDefaultClassArchiveLater(const std::string& home);

#endif
