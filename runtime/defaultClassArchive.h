// The default class-data archive of a runtime that lacks one: a linked
// runtime carried inside a program is shipped without it (it would add
// 6 to 8 MB to the file and is not reproducible on every Java version),
// and its JVM starts markedly slower without it.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_RUNTIME_DEFAULTCLASSARCHIVE_H
#define LAUNCHER_RUNTIME_DEFAULTCLASSARCHIVE_H

#include <string>

// When the runtime at `home` has no lib/server/classes.jsa, starts a
// detached background process (a session of its own, output discarded,
// lowest priority) that waits until the current process has ended (the
// launch, whatever Java it became), then creates the archive with the
// runtime's own "java -Xshare:dump" under a temporary name (in "/" and
// without JAVA_TOOL_OPTIONS, JDK_JAVA_OPTIONS and _JAVA_OPTIONS, as the
// start-up cache's creation runs) and renames it into place. Returns at
// once; never throws. Whether it succeeds is only
// seen in the file.
void createDefaultClassArchiveLater(const std::string& home);

#endif
