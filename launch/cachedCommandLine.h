// The Java command line of a run together with its start-up cache: the
// set-up that both runners share. The cache is prepared for the runtime
// that the runner chose (runtime/startupCache.h), the class list it lists
// into (when the launch lists classes) is made and registered as a
// temporary file of the launch as one step, and the command line is built
// with the cache's options after the launch's own. The archive that the
// launch hands Java stays marked in use while Java runs
// (launchContext::holdInUse).
#ifndef LAUNCHER_LAUNCH_CACHEDCOMMANDLINE_H
#define LAUNCHER_LAUNCH_CACHEDCOMMANDLINE_H

#include <memory>

#include "runtime/javaCommandLine.h"
#include "runtime/startupCache.h"

class javaVm;
class launchContext;

class cachedCommandLine {
 public:
  // Prepares the run of the launch that `vm` describes, as part of
  // `launch`: `runtimeFile` is the chosen runtime's java program (in
  // process: its VM library), of major version `version` (0: unknown), and
  // `how` the runner. `vm` is borrowed and must outlive this object, whose
  // command line points at its lists. The cache reads the manifests'
  // class paths (readJarClassPath) and never throws; what is thrown here
  // comes from building the command line.
  cachedCommandLine(const javaVm& vm, launchContext& launch,
                    const char* runtimeFile, int version,
                    startupCache::runner how);
  cachedCommandLine(const cachedCommandLine&) = delete;
  cachedCommandLine& operator=(const cachedCommandLine&) = delete;

  // The command line: the launch's parts and the cache's options, in the
  // form of the runner.
  const javaCommandLine& line() const { return *commandLine; }

  // True when the launch must go on once Java has ended: its class list
  // goes to the background creation of the cache.
  bool hasWorkAfterJava() const { return cache->hasWorkAfterJava(); }

  // Once Java has ended: hands the class list to the background creation,
  // with the termination signals held, so that no signal ends the launch
  // between its two names. Never throws; later calls do nothing.
  void afterJava();

 private:
  javaCommandParts parts;
  std::unique_ptr<startupCache> cache;
  std::unique_ptr<javaCommandLine> commandLine;
};

#endif
