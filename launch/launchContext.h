// The state of one launch that the driver owns and hands to what needs it:
// the launcher's own path, the argument vector it was started with, and the
// one list of temporary files that must not outlive the launch (the
// environment dump, the argument file, the start-up cache's recording), and
// the locks that mark what its Java uses as in use (util/inUseLock.h).
#ifndef LAUNCHER_LAUNCH_LAUNCHCONTEXT_H
#define LAUNCHER_LAUNCH_LAUNCHCONTEXT_H

#include <functional>
#include <string>
#include <vector>

#include "util/fileHandles.h"
#include "util/stringArray.h"
#include "util/strings.h"

class launchContext {
 public:
  // `ownPath` (copied) is the launcher's own path: absolute, links
  // unresolved. `argv` (borrowed; `argc` entries and a null one after them)
  // is the vector exactly as the process received it, and must outlive the
  // context.
  launchContext(const char* ownPath, int argc, char** argv);
  // Deletes every temporary file still registered.
  ~launchContext();
  launchContext(const launchContext&) = delete;
  launchContext& operator=(const launchContext&) = delete;

  // Borrowed.
  const char* getOwnPath() const { return ownPath.get(); }
  // Returns a new string: the own path with every link resolved, or a copy
  // of it when it cannot be resolved. The caller frees it. Resolved on the
  // first call and kept: the driver and the runner both ask, on the
  // launch's own thread.
  char* createResolvedOwnPath() const;
  int getArgc() const { return argc; }
  char** getArgv() const { return argv; }

  // Makes a temporary file of the launch: `make` makes it and returns its
  // path ("" when it made none), which is registered for deletion when
  // the launch ends, also when a termination signal (SIGTERM, SIGINT,
  // SIGHUP) ends it: as one step, with those signals held throughout
  // (makeRemovedOnTermination). Returns the path.
  std::string makeTempFile(const std::function<std::string()>& make);
  // Registers a copy of `path`, a file that exists already, as makeTempFile
  // registers what it makes.
  void addTempFile(const char* path);
  const stringArray& getTempFiles() const { return tempFiles; }
  // Deletes the registered files now, and forgets them. Safe on any
  // thread once registering has ended (the in-process exit hook runs on a
  // Java thread).
  void deleteTempFiles();

  // Keeps `lock` (a descriptor holding a shared lock from lockInUse on
  // something that the launch's Java uses) for as long as the Java runs:
  // it is made inheritable (not close-on-exec), so that it stays held in
  // the Java program that the launcher becomes or starts, and nothing
  // closes it before the process ends (restart() lets it go). An invalid
  // descriptor is ignored.
  void holdInUse(fileDescriptor lock);

  // Replaces the process image with the launcher again: the own path with
  // the same arguments and the inherited environment, every signal
  // unblocked, the locks of holdInUse let go (the new launch takes its
  // own). Returns, silently, only when that fails.
  void restart() const;

 private:
  ownedString ownPath;
  mutable ownedString resolvedOwnPath;  // null until first asked for
  int argc;
  char** argv;
  stringArray tempFiles;
  std::vector<fileDescriptor> inUse;  // holdInUse's locks
};

#endif
