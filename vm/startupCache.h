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
#ifndef LAUNCHER_VM_STARTUPCACHE_H
#define LAUNCHER_VM_STARTUPCACHE_H

#include <string>
#include <vector>

class javaVm;

class startupCache {
 public:
  // Prepares the cache for a launch of `vm` (borrowed) on the runtime whose
  // java program (in process: VM library) is `javaProgram`, of major
  // version `version` (0: unknown): adds the VM options to `vm` and, when
  // recording into a temporary file that the launch must not leave behind,
  // registers it with the launch's temporary files. Does nothing when `vm`
  // asks for no cache. Never throws: a cache that cannot be used (no
  // directory, unwritable) leaves the launch as without one. Writes one
  // "+DEBUG" line saying what it does, or why nothing.
  // How the runtime runs: a child `java` program, or in process through the
  // JNI invocation interface, where Java 24 and later (whose cache is made
  // by a separate runtime afterwards) get no cache yet.
  enum runner { childProcess, inProcess };

  startupCache(javaVm& vm, const char* javaProgram, int version,
               runner how = childProcess);
  ~startupCache();
  startupCache(const startupCache&) = delete;
  startupCache& operator=(const startupCache&) = delete;

  // True when the launch must go on once Java has ended (recording).
  bool hasWorkAfterJava() const { return recording; }

  // Once Java has ended: puts the recorded archive in place, or starts the
  // background creation of an ahead-of-time cache from the recorded
  // configuration with the same options `javaOptions` (the ones between the
  // java program and the main class, borrowed). Never throws.
  void afterJava(const std::vector<char*>& javaOptions);

  // The directory used for `executable` (canonical) when the directive
  // names none: $XDG_CACHE_HOME, else $HOME/.cache, then the executable's
  // name and a short hash of its path. "" when neither variable is set.
  static std::string defaultDirectory(const std::string& executable);

 private:
  std::string javaProgram;
  std::string directory;
  std::string key;
  std::string finalFile;      // the cache file of this key
  std::string recordFile;     // what the runtime records into
  bool aheadOfTime = false;   // Java 24 and later
  bool recording = false;
};

// The 64-bit FNV-1a hash of `text`, as 16 hexadecimal digits: the stable
// names of cache files (not a secret, not a defence against forgery).
std::string hashText(const std::string& text);

#endif
