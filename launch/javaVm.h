// The launch description: everything that decides how the Java application
// is started, and the outcome of the run. The configuration reader fills it
// through these operations and the runners read it; it is also the
// abstract root of the runner classes, so the driver builds the platform's
// runner and hands it to the reader as the description to fill.
//
// Ownership: every string handed to an operation passes to the description,
// and the description frees what it does not store.
#ifndef LAUNCHER_LAUNCH_JAVAVM_H
#define LAUNCHER_LAUNCH_JAVAVM_H

#include <cstdint>
#include <set>

#include "launch/foldedCounts.h"
#include "runtime/javaCommandLine.h"
#include "runtime/javaRuntimeSearch.h"
#include "util/stringArray.h"
#include "util/strings.h"

class launchContext;

class javaVm {
 public:
  javaVm();
  // Frees every string.
  virtual ~javaVm();
  javaVm(const javaVm&) = delete;
  javaVm& operator=(const javaVm&) = delete;

  // Runs the Java program described, as part of `launch` (whose temporary
  // files list takes the files the run makes); the outcome is left in the
  // exit code. Failures are thrown as owned message strings.
  virtual void run(launchContext& launch) = 0;

  // Returns a new string: the entries of `list` joined by the path-list
  // separator ("" for an empty list).
  char* createPath(const stringArray* list) const;

  // What the Java command line is made of: the description's lists, own
  // archive, main class and parameters, borrowed from it.
  javaCommandParts getCommandParts() const;

  // Replaces (and frees) the Java program's path.
  void setJavaPath(char* s);
  // Replaces (and frees) the main class; "." becomes "/" in place.
  void setMainClass(char* s);
  // Appends a class path entry unless the boot or skip path holds it.
  void addPath(char* s);
  // Takes the entry off the class path and appends it to the boot path
  // unless the skip path holds it.
  void addBootPath(char* s);
  // Takes the entry off both paths and appends it to the skip path.
  void addSkipPath(char* s);
  // Registers the launcher's own file, which carries the application's
  // archive: it is added as by addBootPath, so the path rules treat it as
  // a boot entry ("addskippath" keeps it off, "addpath" of it adds
  // nothing), and a copy is kept so that the command line can move it to
  // the front of the class path on runtimes that load it from there.
  void addOwnArchive(char* s);
  void addVmOption(char* s);
  // Adds a VM option that carries a secret ("copyenv" values): the runner
  // keeps it off any command line that other users can read.
  void addPrivateVmOption(char* s);
  // True when `option` is one of the strings that addPrivateVmOption added
  // (the very string, as the command line borrows it).
  bool isPrivateVmOption(const char* option) const {
    return privateOptions.count(option) > 0;
  }
  void addParam(char* s);
  // Returns a new list holding copies of the parameters; the caller deletes
  // it.
  stringArray* getParams() const;
  void clearParams();
  // The command line's "--": called when the scan of the command line
  // reaches it, before it is added as a parameter. It and the command
  // line's parameters after it are never taken as "-J-" options, so that
  // file names (a wildcard's) cannot become VM options. Parameters added
  // after endCommandLine() ("addparam") are taken as before.
  void markEndOfOptions();
  // Called once the command line's parameters are all added.
  void endCommandLine();
  // The index among the parameters of the command line's "--", or -1 when
  // there is none (or "clearparams" dropped it).
  int getEndOfOptionsIndex() const { return endOfOptions; }
  // Moves every parameter starting with "-J-" to the VM options, without
  // its first two characters, keeping the order of both lists; the command
  // line's parameters from its "--" on stay parameters.
  void migrateDashJ();
  // Asks for the environment dump ("exportenv"): its system property will
  // stand among the VM options where the first request was made.
  void requestEnvironmentDump();
  bool wantsEnvironmentDump() const { return dumpOptionIndex >= 0; }
  // Puts `option` (owned) among the VM options at the place that
  // requestEnvironmentDump marked.
  void addEnvironmentDumpOption(char* option);

  void setExitCode(int code) { exitCode = code; }
  int getExitCode() const { return exitCode; }
  // The signal that ended the Java program's process when the launch waited
  // for it (the exit code is then 128 plus it); 0 when it exited.
  void setEndingSignal(int signal) { endingSignal = signal; }
  int getEndingSignal() const { return endingSignal; }
  void setRestartCode(int code) { restartCode = code; }
  // True when the exit code equals the restart code and is not 0.
  bool shouldRestart() const {
    return exitCode == restartCode && exitCode != 0;
  }
  // The Java versions the application accepts ("javaversion").
  void setJavaVersionRange(const javaVersionRange& range) {
    javaVersion = range;
  }
  const javaVersionRange& getJavaVersionRange() const { return javaVersion; }
  // Turns the start-up cache on ("startupcache"): `directory` (owned) is
  // where it lives, "" for the default place.
  void setStartupCacheDirectory(char* directory) {
    startupCacheDirectory.reset(directory);
  }
  // The cache's directory, "" for the default place, null when it is off.
  const char* getStartupCacheDirectory() const {
    return startupCacheDirectory.get();
  }
  // Offers the runtime that the program carries (extracted), tried after
  // "javapath" and ahead of JAVA_HOME.
  void setCarriedRuntime(const std::string& program, int version) {
    carriedRuntime.program = program;
    carriedRuntime.version = version;
  }
  // The carried runtime, null when the launch offers none.
  const offeredRuntime* getCarriedRuntime() const {
    return carriedRuntime.program.empty() ? nullptr : &carriedRuntime;
  }
  // The runners' one choice of the runtime: chooseJavaRuntime over the
  // "javapath" program, the carried runtime, JAVA_HOME, PATH and the
  // installed runtimes, within the "javaversion" range. Writes the
  // "+DEBUG" line naming it, makes its java program the Java path and
  // returns the choice. Throws the owned message when there is none.
  javaRuntimeChoice chooseRuntime();
  void setSocketPort(int port) { socketPort = port; }
  int getSocketPort() const { return socketPort; }

  // Read by the runners. The Java program's path: the "javapath"
  // directive's, or the one the runner found; null before either.
  const char* getJavaProgram() const { return javaPath; }
  const char* getMainClass() const { return mainClass; }
  // The own file registered by addOwnArchive, or null.
  const char* getOwnArchive() const { return ownArchive.get(); }
  const stringArray& getClassPath() const { return classPath; }
  const stringArray& getBootPath() const { return bootPath; }
  const stringArray& getSkipPath() const { return skipPath; }
  const stringArray& getVmOptions() const { return vmOptions; }
  const stringArray& getParamList() const { return params; }
  int getRestartCode() const { return restartCode; }

 protected:
  int32_t exitCode;
  int32_t endingSignal = 0;
  int32_t restartCode;
  // 0 until a "socket" directive sets it: nothing listens there, so a
  // forward without a configured port fails and Java is started.
  int32_t socketPort;
  // Where the environment dump's option goes among the VM options, -1 when
  // no dump is asked for.
  int32_t dumpOptionIndex;
  // The parameters from `endOfOptions` (the command line's "--") up to
  // `commandLineEnd` are literal; -1 when there is no such "--", and
  // `commandLineEnd` -1 until the command line has been scanned.
  int32_t endOfOptions;
  int32_t commandLineEnd;
  char* javaPath;
  char* mainClass;
  stringArray classPath;
  stringArray bootPath;
  stringArray skipPath;
  stringArray vmOptions;
  stringArray params;
  ownedString ownArchive;
  javaVersionRange javaVersion;
  ownedString startupCacheDirectory;
  offeredRuntime carriedRuntime;
  // The private VM options, by address: borrowed from vmOptions.
  std::set<const char*> privateOptions;

 private:
  // Removes the first entry of `list` equal to `s`, if any, from the list
  // and its index.
  static void removeFirstMatch(stringArray& list, foldedCounts& index,
                               const char* s);
  // What the three path lists hold, by case-folded entry.
  foldedCounts classIndex;
  foldedCounts bootIndex;
  foldedCounts skipIndex;
};

#endif
