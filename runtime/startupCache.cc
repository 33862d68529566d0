#include "runtime/startupCache.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "runtime/cacheCreation.h"
#include "runtime/cacheFiles.h"
#include "runtime/ergonomicCollector.h"
#include "runtime/runtimeHome.h"
#include "runtime/startupCacheKey.h"
#include "util/inUseLock.h"
#include "util/pathServices.h"
#include "util/pathText.h"
#include "util/privateDirectory.h"
#include "util/processGlobals.h"
#include "util/programCacheSweep.h"
#include "util/strings.h"
#include "util/textHash.h"

namespace {

void trace(const std::string& text) {
  if (debug) printf("startup cache: %s\n", text.c_str());
}

}  // namespace

startupCache::startupCache(const char* configuredDirectory,
                           const std::string& executable,
                           const javaCommandParts& parts,
                           const char* javaProgram, int version, runner how,
                           jarClassPathReader readClassPath)
    : how(how), version(version) {
  if (!configuredDirectory) return;
  if (version < 13) {
    trace(version ? "none (Java " + std::to_string(version) +
                        " has no cache of this kind)"
                  : "none (the runtime's version is unknown)");
    return;
  }
  std::string home = how == inProcess ? runtimeHomeOfLibrary(javaProgram)
                                      : runtimeHomeOfProgram(javaProgram);
  creationProgram = javaProgram;
  if (how == inProcess) {
    creationProgram = home.empty() ? "" : home + "/bin/java";
    if (creationProgram.empty() || access(creationProgram.c_str(), X_OK) != 0) {
      trace("none (the runtime has no java program to create the cache)");
      return;
    }
  }
  vmOptionVariables variables =
      vmOptionVariables::ofEnvironment(how == childProcess);
  std::string refusal = cacheRefusal(parts, variables);
  if (!refusal.empty()) {
    trace("none (" + refusal + ")");
    return;
  }
  if (!chooseDirectory(configuredDirectory, executable)) return;

  cacheKeyInputs inputs;
  inputs.javaProgram = canonicalFormOf(javaProgram);
  inputs.runtimeHome = home;
  inputs.version = version;
  inputs.variables = variables;
  if (readClassPath)
    inputs.manifestFiles = manifestClassPathFiles(parts, readClassPath);
  std::vector<std::string> allOptions = variables.allOptions(*parts.vmOptions);
  inputs.collector = ergonomicCollector(allOptions);
  linkClasses = version >= 24;
  for (const std::string& option : allOptions)
    if (loadsAnAgent(option)) linkClasses = false;
  key = hashText(cacheKeyText(parts, inputs));
  finalFile = directory + "/" + key + ".jsa";
  // The options the VM reads from the environment go on the creation's
  // command line too, in the order the VM reads them, and only those that
  // shape the archive: the creation runs without those variables, so that
  // an agent or a log that they name does not act in the background.
  for (const std::string& option : allOptions)
    if (shapesTheArchive(option.c_str())) creationOptions.push_back(option);

  if (useFinishedFile() || blocked) return;
  if (failedRecently(directory + "/" + key + ".failed")) {
    trace("none (creating the cache failed within the last day)");
    return;
  }
  if (creationUnderway(directory + "/" + key + ".creating")) {
    trace("none (another launch is creating it)");
    return;
  }
  startListing();
}

bool startupCache::chooseDirectory(const char* configured,
                                   const std::string& executable) {
  std::string passedOver;
  directory =
      *configured ? configured : programCacheDirectory(executable, &passedOver);
  // Each cache directory passed over says why; the last one to fail is
  // the reason for having none.
  std::vector<std::string> notes = textLines(passedOver);
  for (const std::string& note : notes)
    if (debug) printf("cache directory: %s\n", note.c_str());
  if (directory.empty()) {
    trace("none (" + (notes.empty() ? "no cache directory" : notes.back()) +
          ")");
    return false;
  }
  // What lies there is handed to Java: the directory, and for the default
  // place the user's cache directory above it, must be the user's alone.
  std::string refusal = *configured ? preparePrivateDirectory(directory)
                                    : prepareProgramCacheDirectory(directory);
  if (!refusal.empty()) {
    trace("none (" + refusal + ")");
    return false;
  }
  if (!*configured) {
    defaultPlace = true;
    recordProgramUse(directory, executable);
  }
  return true;
}

bool startupCache::useFinishedFile() {
  std::string check = finalFile + ".ok";
  // A file that another user could have written is never handed to Java:
  // a class archive is code.
  for (const std::string& file : {finalFile, check}) {
    privateFileCheck check = checkPrivateFile(file);
    if (check.found == privateFileCheck::untrusted) {
      trace("none ('" + file + "' " + check.reason + ")");
      blocked = true;
      return false;
    }
  }
  if (isWhole(finalFile)) {
    // Marked in use before it is handed on: no launch of another key
    // removes it while this one's Java maps it.
    inUse = lockInUse(AT_FDCWD, finalFile);
    options = {"-XX:SharedArchiveFile=" + finalFile, "-Xshare:auto",
               "-Xlog:cds*=off"};
    if (version >= 24) options.push_back("-Xlog:aot*=off");
    trace("using " + finalFile);
    return true;
  }
  // Missing, or truncated, changed or foreign: made anew. (A creation may
  // be between renaming the archive into place and writing its check file.)
  if (!creationUnderway(directory + "/" + key + ".creating")) {
    unlink(finalFile.c_str());
    unlink(check.c_str());
  }
  return false;
}

void startupCache::startListing() {
  listFile = createUniqueCacheFile(directory + "/" + key + ".classlist.");
  if (listFile.empty()) {
    trace("none (" + directory + ": " + strerror(errno) + ")");
    return;
  }
  options = {"-XX:DumpLoadedClassList=" + listFile, "-Xlog:cds*=off"};
  if (version >= 24) options.push_back("-Xlog:aot*=off");
  trace("listing classes for " + finalFile);
  if (defaultPlace)
    sweepOrphanedPrograms(directoryOf(directory), baseName(directory),
                          time(nullptr));
}

void startupCache::prepareCreation(const javaCommandLine& line) {
  if (listFile.empty() || !line.getClassPath()) return;
  creationCommand = {creationProgram};
  if (line.getBootOption()) creationCommand.push_back(line.getBootOption());
  creationCommand.insert(creationCommand.end(), creationOptions.begin(),
                         creationOptions.end());
  creationCommand.push_back("-Xshare:dump");
  if (linkClasses) creationCommand.push_back("-XX:+AOTClassLinking");
  creationCommand.push_back("-cp");
  creationCommand.push_back(line.getClassPath());
}

void startupCache::afterJava() {
  if (listFile.empty() || creationCommand.empty()) return;
  std::string written = listFile;
  listFile.clear();  // handed over once, however often the runner asks
  // The list goes to the background process under a name of its own, out
  // of reach of the launch's clean-up.
  std::string handed;
  try {
    handed =
        createUniqueCacheFile(directory + "/" + key + ".classlist.creating.");
    if (handed.empty()) return;
    if (!hasContent(written) || rename(written.c_str(), handed.c_str()) != 0) {
      unlink(handed.c_str());
      return;
    }
    archiveCreation creation;
    creation.directory = directory;
    creation.key = key;
    creation.listFile = handed;
    creation.command = creationCommand;
    creation.unset.assign(std::begin(vmOptionVariables::kNames),
                          std::end(vmOptionVariables::kNames));
    creation.waitForThisProcess = how == inProcess;
    startCreation(creation);
  } catch (...) {
    // No memory left before the creation took the list over: Java has run,
    // and its launch ends as it would have, without a cache.
    if (!handed.empty()) unlink(handed.c_str());
  }
}
