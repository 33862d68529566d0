// Work that runs behind a launch in a process of its own: detached from the
// launch's session, terminal and descriptors, so that nobody the launch
// answers to waits for it, and behind the user's own programs.
#ifndef LAUNCHER_UTIL_BACKGROUNDPROCESS_H
#define LAUNCHER_UTIL_BACKGROUNDPROCESS_H

#include <functional>

// Called in a freshly forked child that is to become a background process:
// starts a session of its own (no terminal, whose signals and closing then
// do not reach it), puts its standard streams on /dev/null (also those the
// launch was started without), closes every other descriptor it inherited
// but `*kept` (-1 for none: in process, the application's own files and
// sockets, a listening one among them, must not stay open while the work
// runs, nor reach a program it starts; a kept descriptor among the
// standard streams' numbers moves above them, and `*kept` says where), sets
// every caught signal and SIGCHLD to the default, unblocks all signals and
// lowers its priority to `niceness`. False when the standard streams could
// not be put on /dev/null: the process must then end without starting
// anything, which would write to the launch's terminal or files.
bool becomeBackgroundProcess(int* kept, int niceness);

// Runs `body` in a freshly forked child, then ends the child with _exit:
// status 0 once `body` returns, 1 when it throws anything. Nothing that the
// child throws may carry it on into the code its parent runs next, which
// would run the launch a second time or remove the parent's files.
[[noreturn]] void endChildAfter(const std::function<void()>& body);

// Runs the program `argv[0]` (an absolute path; `argv` ends with a null)
// with this process's standard streams and environment, and returns its
// wait status; -1 when it could not be started or waited for (a failed exec
// ends the child with 127).
int runAndWait(char* const* argv);

// True when the wait status `status` says that the program was stopped
// from outside rather than failing on its own: killed (SIGKILL, also the
// kernel's out-of-memory killer) or ended by SIGTERM, SIGINT or SIGHUP,
// by the signal itself or, as the Java runtime ends on them, with status
// 128 + the signal. A crash (SIGSEGV, SIGABRT) is a failure of its own.
bool wasStoppedFromOutside(int status);

#endif
