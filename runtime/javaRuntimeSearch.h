// Finding the Java runtime that runs the application, shared by both
// launchers: the "javapath" program, $JAVA_HOME/bin/java, the first "java"
// along PATH, then the runtimes installed in the platform's standard places,
// newest first. The version of each comes from its "release" file; no
// program is started to ask it.
#ifndef LAUNCHER_RUNTIME_JAVARUNTIMESEARCH_H
#define LAUNCHER_RUNTIME_JAVARUNTIMESEARCH_H

#include <string>
#include <vector>

// The versions an application accepts ("javaversion"): feature releases
// from `min` to `max` inclusive; 0 for no bound.
struct javaVersionRange {
  int min = 0;
  int max = 0;
  bool isSet() const { return min > 0 || max > 0; }
  // True when a runtime of `version` (0: unknown) satisfies the range; an
  // unknown version never does.
  bool admits(int version) const;
  // "Java 17 or later", "Java 11 to 17" or "Java 17".
  std::string describe() const;
};

// Parses "N" (N or later) or "N-M" (N to M); "1.8" means 8. Returns false,
// leaving `range` alone, for anything else or a range that admits nothing.
bool parseJavaVersionRange(const char* text, javaVersionRange* range);

// The runtime chosen for a launch.
struct javaRuntimeChoice {
  std::string program;  // the java program's path
  int version = 0;      // its feature release, 0 when unknown
  std::string reason;   // which rule chose it, for the "+DEBUG" trace
};

// A runtime that the launch offers ahead of JAVA_HOME and PATH: the one
// that the program carries inside its own file.
struct offeredRuntime {
  std::string program;  // its java program
  int version = 0;      // its feature release
};

// The java programs of the runtimes installed in the platform's standard
// places under `root` ("" for the real file system; tests pass a scratch
// directory) and in the user's home `home` (may be null), in no particular
// order. Each is the real path of the bin/java of a directory that holds
// an executable one, named once however many links lead to it.
std::vector<std::string> findInstalledJavaPrograms(const std::string& root,
                                                   const char* home);

// True when the "javapath" program `javaPath` (null: none) decides the
// runtime by itself under `range`: it is given, and the range is not set
// (its version is then not even read), admits its version, or the version
// is unknown. chooseJavaRuntime then takes it and looks no further.
bool javaPathDecides(const char* javaPath, const javaVersionRange& range);

// Chooses the runtime. `javaPath` (the "javapath" program; may be null)
// comes first, and wins when javaPathDecides; then `carried` (may be null), the
// runtime that the program carries, as the rule "inside the program"; then
// $JAVA_HOME/bin/java if it is an executable file, the first executable "java"
// along PATH (isExecutableFile: a shell skips the others too), then `installed`
// (see findInstalledJavaPrograms), newest version first.
//  - Without a range the first candidate wins, "javapath" untested; the
//    installed runtimes are tried only when JAVA_HOME and PATH give none.
//    With none at all, throws the owned no-runtime message.
//  - With a range the first candidate whose version it admits wins; a
//    candidate of unknown version counts only when it is the "javapath"
//    program (javaPathDecides). When none does, throws an owned message naming
//    the range and every candidate found with its version, then the download
//    line.
javaRuntimeChoice chooseJavaRuntime(const char* javaPath,
                                    const javaVersionRange& range,
                                    const std::vector<std::string>& installed,
                                    const offeredRuntime* carried = nullptr);

// Moves the standard places that chooseJavaRuntime searches below `root`
// ("" for the file system's root, where they start): for tests.
void setInstalledRuntimeRoot(const std::string& root);

// chooseJavaRuntime over the runtimes installed on this machine.
javaRuntimeChoice chooseJavaRuntime(const char* javaPath,
                                    const javaVersionRange& range);

// chooseJavaRuntime over the runtimes installed on this machine, with
// `carried` (may be null) tried right after "javapath", ahead of JAVA_HOME,
// as the rule "inside the program".
javaRuntimeChoice chooseJavaRuntime(const char* javaPath,
                                    const javaVersionRange& range,
                                    const offeredRuntime* carried);

// Returns a new copy of the two-line no-runtime message.
char* createNoRuntimeMessage();

// Writes the "+DEBUG" line naming `choice` and why it was chosen.
void traceRuntimeChoice(const javaRuntimeChoice& choice);

#endif
