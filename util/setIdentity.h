// Whether this process was started with more rights than its caller: a
// set-user-ID or set-group-ID program, or one with file capabilities. Such
// a launcher would let the caller's environment (JAVA_HOME, PATH, the
// option variables, the cache directory) choose what runs with the rights
// of the program's owner, so it runs nothing.
#ifndef LAUNCHER_UTIL_SETIDENTITY_H
#define LAUNCHER_UTIL_SETIDENTITY_H

// True when the real and effective user or group ids differ, or the system
// started this program in its secure mode (Linux: AT_SECURE; Mac:
// issetugid). Reads nothing that the caller controls.
bool startedWithRaisedRights();

#endif
