/*
 * Builds a run's Java command line around its start-up cache: the cache is made inside the
 * launch's temporary-file step, then its in-use mark and options are handed on before the command
 * line exists.
 */
#include "launch/cachedCommandLine.h"

#include "archive/jarClassPath.h"
#include "launch/javaVm.h"
#include "launch/launchContext.h"
#include "util/strings.h"
#include "util/terminationSignals.h"

cachedCommandLine::cachedCommandLine(const javaVm& vm, launchContext& launch,
                                     const char* runtimeFile, int version,
                                     startupCache::runner how)
    : parts(vm.getCommandParts()) {
  ownedString executable(launch.createResolvedOwnPath());
  launch.makeTempFile([&] {
    cache = std::make_unique<startupCache>(vm.getStartupCacheDirectory(),
                                           executable.get(), parts, runtimeFile,
                                           version, how, readJarClassPath);
    return cache->getListFile();
  });
  launch.holdInUse(cache->takeInUse());
  // The command line reads the cache's options through this pointer, so cache, declared before
  // commandLine, must outlive it.
  parts.addedOptions = &cache->getOptions();
  commandLine = std::make_unique<javaCommandLine>(
      parts, version,
      how == startupCache::inProcess ? javaCommandLine::forInProcess
                                     : javaCommandLine::forChildProcess);
  cache->prepareCreation(*commandLine);
}

void cachedCommandLine::afterJava() {
  terminationSignalsHeld held;
  cache->afterJava();
}
