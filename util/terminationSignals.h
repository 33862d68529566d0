// The signals that end a launch from outside, SIGTERM, SIGINT and SIGHUP,
// and the temporary files that must go with it: a launch that is ended
// while it holds files with the environment's secrets (the environment
// dump, an argument file) removes them before it ends, and so does
// launcher-pack with the output it has not finished. The rest of the
// time these signals act as they always do: the process ends by them, and
// its parent sees that.
//
// Design: docs/security.md.
#ifndef LAUNCHER_UTIL_TERMINATIONSIGNALS_H
#define LAUNCHER_UTIL_TERMINATIONSIGNALS_H

#include <signal.h>

#include <functional>
#include <string>

// While alive, holds the termination signals of the calling thread blocked
// (a signal that arrives meanwhile waits until the holder goes), so that a
// file is made and registered with removeOnTermination as one step.
// Holders may nest.
class terminationSignalsHeld {
 public:
  terminationSignalsHeld();
  ~terminationSignalsHeld();
  terminationSignalsHeld(const terminationSignalsHeld&) = delete;
  terminationSignalsHeld& operator=(const terminationSignalsHeld&) = delete;

 private:
  sigset_t saved;
};

// Registers a copy of `path`: when a termination signal ends the process
// before forgetOnTermination(path), the file is removed first. The first
// registration installs the process's handler for each termination signal
// that is not ignored (an ignored one, as under nohup, stays ignored); the
// handler removes every registered file, then ends the process by the same
// signal, with its default action. Code that handles the signals itself
// for a while (passing them on to a child) puts its own handlers in place
// and restores these afterwards. Not for use on several threads at once.
void removeOnTermination(const char* path);

// Makes a file and registers it as one step, so that no termination
// signal falls in between: holds the termination signals, calls `make`,
// which makes the file and returns its path ("" when it made none), and
// registers that path with removeOnTermination. Returns the path. What
// `make` throws passes on, with nothing registered.
std::string makeRemovedOnTermination(const std::function<std::string()>& make);

// Forgets `path` (the caller removes it, or it has been moved away).
void forgetOnTermination(const char* path);

// Ends the process by `signal`, with its default action, as the program
// it waited for was ended: its parent then sees the same end as had it run
// that program itself. Writes out buffered output first and leaves no core
// file (the program that was ended left its own, where it could). Returns
// only when the signal's default action does not end a process.
void endBySignal(int signal);

#endif
