// The start-up cache ("startupcache") of one launch: a class archive of the
// application, made in the background from the classes that a first launch
// lists, and handed to every later launch. For one launch this decides
// whether it lists classes, uses the archive or runs without a cache, and
// hands the class list to the background creation (cacheCreation.h); the
// files are those of cacheFiles.h, named by the key of startupCacheKey.h.
// Nothing that another user could have written is handed to Java.
//
// Design: docs/startup-cache.md.
#ifndef LAUNCHER_RUNTIME_STARTUPCACHE_H
#define LAUNCHER_RUNTIME_STARTUPCACHE_H

#include <string>
#include <vector>

#include "runtime/javaCommandLine.h"
#include "runtime/startupCacheKey.h"
#include "util/fileHandles.h"

class startupCache {
 public:
  // How the runtime runs: a `java` program, or in process through the JNI
  // invocation interface, where the runtime's own java program (beside the
  // VM library, in its home's bin/) creates the archive.
  enum runner { childProcess, inProcess };

  // Prepares the cache for a launch. `configuredDirectory` is the
  // "startupcache" directive's directory ("" for the default place; null
  // when the launch asks for no cache, and then nothing happens);
  // `executable` the launcher's own path with links resolved, which names
  // the default place; `parts` what the launch's Java command line is made
  // of, which the key covers (borrowed for this call only); `javaProgram`
  // the runtime's java program (in process: its VM library), of major
  // version `version` (0: unknown); `readClassPath` reads a jar's manifest
  // "Class-Path", whose files the key covers too (null: none are read).
  // Reads the VM option variables of this process's environment. Never
  // throws: a cache that cannot be used (no directory, unwritable,
  // untrusted) leaves the launch as without one.
  // Writes one "+DEBUG" line saying what it does, or why nothing. In the
  // default place the program's directory records the use
  // (recordProgramUse), and a launch that lists classes sweeps the
  // directories of programs that are gone (sweepOrphanedPrograms).
  startupCache(const char* configuredDirectory, const std::string& executable,
               const javaCommandParts& parts, const char* javaProgram,
               int version, runner how = childProcess,
               jarClassPathReader readClassPath = nullptr);
  startupCache(const startupCache&) = delete;
  startupCache& operator=(const startupCache&) = delete;

  // The VM options that the launch adds after its own for the cache (none
  // when it uses none). Borrowed.
  const std::vector<std::string>& getOptions() const { return options; }

  // The class list that the runtime writes, which the launch must delete
  // however it ends (the creation takes it over under another name
  // first); "" when there is none.
  const std::string& getListFile() const { return listFile; }

  // The lock (lockInUse) that marks the archive the launch uses as in use,
  // for the launch to hold while its Java runs; invalid when it uses none.
  // The first call takes it over, later ones return an invalid one.
  fileDescriptor takeInUse() { return std::move(inUse); }

  // True when the launch must go on once Java has ended (it lists classes).
  bool hasWorkAfterJava() const { return !listFile.empty(); }

  // Once the launch's command line `line` is built (from the same parts,
  // with getOptions() added): notes what the creation runs with, its class
  // path and boot class path and the options that shape the archive.
  // `line` is borrowed for this call only.
  void prepareCreation(const javaCommandLine& line);

  // Once Java has ended: hands the class list to the background creation.
  // Never throws.
  void afterJava();

 private:
  // Sets `directory` and makes it; false (traced) when there is none.
  bool chooseDirectory(const char* configured, const std::string& executable);
  // Adds the options that use the archive of the key when it is there and
  // whole; false when it is not (it is then removed, unless a creation is
  // putting it in place), or when it or its check file cannot be trusted
  // (then `blocked` is set: the launch runs without a cache).
  bool useFinishedFile();
  // Makes the list file and adds the options that list into it.
  void startListing();

  runner how;
  int version = 0;
  std::string creationProgram;  // the java program that creates the archive
  std::string directory;
  bool defaultPlace = false;  // the directory is the program's own
  fileDescriptor inUse;       // the archive used, marked in use
  std::string key;
  std::string finalFile;  // the archive of this key
  std::string listFile;   // what the runtime lists the classes into
  std::vector<std::string> options;
  // The options of the launch and of the VM option variables, filtered.
  std::vector<std::string> creationOptions;
  std::vector<std::string> creationCommand;  // set by prepareCreation
  bool blocked = false;  // a file of the key cannot be trusted
  // The creation links the classes (Java 24 and later, no agent).
  bool linkClasses = false;
};

#endif
