// The start-up cache ("startupcache"): what the Java runtime learns while
// the application starts (the classes it loads, parsed and laid out; on
// Java 24 and later also their linking and profiles), recorded by one launch
// and handed to the next ones, which then start much faster.
//
// Per runtime version:
//  - Java 24 and later: the recording launch runs with -XX:AOTMode=record;
//    once it has ended, a background process of its own (detached, output
//    discarded) creates the cache with -XX:AOTMode=create and moves it into
//    place. Later launches pass -XX:AOTCache.
//  - Java 13 to 23: the recording launch runs with -XX:ArchiveClassesAtExit
//    into a temporary file, renamed into place once it has ended. Later
//    launches pass -XX:SharedArchiveFile.
//  - Older or unknown runtimes: nothing.
// The runtime's own messages about the cache are switched off, so the
// program's output is what it is without one.
//
// Each cache file is named by a key over everything that makes it invalid:
// the runtime (its canonical java program and its release file), the class
// path and boot class path entries with the size and modification time of
// each file, and the VM options other than system properties. A file is
// used only when a check file beside it, written when it was put in place,
// still gives its size and modification time: a truncated, changed or
// foreign file (which could crash the runtime) is removed and recorded
// again. Putting a new file in place removes the files of other keys.
// Every file is made under a unique temporary name and renamed, so
// launches at the same time never see each other's partial files.
#ifndef LAUNCHER_RUNTIME_STARTUPCACHE_H
#define LAUNCHER_RUNTIME_STARTUPCACHE_H

#include <string>
#include <vector>

#include "runtime/javaCommandLine.h"

class startupCache {
 public:
  // How the runtime runs: a child `java` program, or in process through the
  // JNI invocation interface, where Java 24 and later (whose cache is made
  // by a separate runtime afterwards) get no cache yet.
  enum runner { childProcess, inProcess };

  // Prepares the cache for a launch. `configuredDirectory` is the
  // "startupcache" directive's directory ("" for the default place; null
  // when the launch asks for no cache, and then nothing happens);
  // `executable` the launcher's own path with links resolved, which names
  // the default place; `parts` what the launch's Java command line is made
  // of, which the cache's key covers (borrowed for this call only);
  // `javaProgram` the runtime's java program (in process: its VM library),
  // of major version `version` (0: unknown). Never throws: a cache that
  // cannot be used (no directory, unwritable) leaves the launch as without
  // one. Writes one "+DEBUG" line saying what it does, or why nothing.
  startupCache(const char* configuredDirectory, const std::string& executable,
               const javaCommandParts& parts, const char* javaProgram,
               int version, runner how = childProcess);
  startupCache(const startupCache&) = delete;
  startupCache& operator=(const startupCache&) = delete;

  // The VM options that the launch adds after its own for the cache (none
  // when it uses none). Borrowed.
  const std::vector<std::string>& getOptions() const { return options; }

  // The temporary file that the runtime records into, which the launch
  // must delete however it ends (the background creation takes it over
  // under another name first); "" when there is none.
  const std::string& getRecordFile() const { return recordFile; }

  // True when the launch must go on once Java has ended (recording).
  bool hasWorkAfterJava() const { return recording; }

  // Once Java has ended: puts the recorded archive in place, or starts the
  // background creation of an ahead-of-time cache from the recorded
  // configuration with the same options `javaOptions` (the ones between the
  // java program and the main class, borrowed). Never throws.
  void afterJava(const std::vector<char*>& javaOptions);

  // The directory used for `executable` (canonical) when the directive
  // names none: the user's cache directory (userCacheBase: $XDG_CACHE_HOME
  // when the user owns it, else .cache in the home directory of the
  // password file), then the executable's name and a short hash of its
  // path. "" when the user has no home.
  static std::string defaultDirectory(const std::string& executable);

 private:
  // Sets `directory` and makes it; false (traced) when there is none.
  bool chooseDirectory(const char* configured, const std::string& executable);
  // Adds the options that use the finished cache file of the key when it is
  // there and whole; false when it is not (it is then removed), or when it
  // or its check file cannot be trusted (then `blocked` is set: the launch
  // runs without a cache).
  bool useFinishedFile();
  // Makes the record file and adds the options that record into it.
  void startRecording();
  // In a detached process of its own: creates the ahead-of-time cache from
  // the configuration file `configuration` with `javaOptions` and puts it in
  // place.
  void createInBackground(const std::string& configuration,
                          const std::vector<char*>& javaOptions);

  std::string javaProgram;
  std::string directory;
  std::string key;
  std::string finalFile;      // the cache file of this key
  std::string recordFile;     // what the runtime records into
  std::vector<std::string> options;
  bool aheadOfTime = false;   // Java 24 and later
  bool recording = false;
  bool blocked = false;       // a file of the key cannot be trusted
};

// The 64-bit FNV-1a hash of `text`, as 16 hexadecimal digits: the stable
// names of cache files (not a secret, not a defence against forgery).
std::string hashText(const std::string& text);

#endif
