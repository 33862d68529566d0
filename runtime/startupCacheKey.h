// What a start-up cache is keyed on (cacheKeyText: everything that the
// runtime checks an archive against and the launch can know), when a launch
// may have no cache at all (cacheRefusal), and which of a launch's options
// the creation of its cache runs with (shapesTheArchive).
//
// Design: docs/startup-cache.md.
#ifndef LAUNCHER_RUNTIME_STARTUPCACHEKEY_H
#define LAUNCHER_RUNTIME_STARTUPCACHEKEY_H

#include <string>
#include <vector>

#include "runtime/javaCommandLine.h"

// The environment variables a VM reads options from.
struct vmOptionVariables {
  // JAVA_TOOL_OPTIONS: read by every VM, before the command line's.
  std::string toolOptions;
  // JDK_JAVA_OPTIONS: read by the `java` program only (Java 9 and later),
  // put before the command line's options; "" for a VM created in process.
  std::string launcherOptions;
  // _JAVA_OPTIONS: read by every VM, after the command line's.
  std::string lastOptions;

  // The names of the three, in the order above: what a background dump
  // removes from its environment, so that no option of theirs (an agent, a
  // log file, another archive to write) acts in it.
  static const char* const kNames[3];

  // The variables of this process's environment, as a VM started by it
  // reads them: `javaProgram` true for the `java` program, false for a VM
  // created in process, which ignores JDK_JAVA_OPTIONS.
  static vmOptionVariables ofEnvironment(bool javaProgram);

  // Every option the VM sees, in the order it reads them: the variables'
  // (split at blanks) around the launch's own `vmOptions`.
  std::vector<std::string> allOptions(const stringArray& vmOptions) const;
};

// Reads the entries of the "Class-Path" attribute of a jar's manifest, as
// written; none when it has none or cannot be read; never throws (the
// archive library's readJarClassPath, handed down by the runners).
using jarClassPathReader = std::vector<std::string> (*)(const std::string&);

// The files that the manifests of the jars on the class path of `parts`
// (the launcher's own file among them) add to it, as the runtime follows
// them: each entry of a jar's "Class-Path" names a file relative to that
// jar's directory, or by an absolute path; the files found are read in
// turn, each once. In the order found, at most 10,000. The runtime checks
// each of them against a class archive, like the class path itself.
std::vector<std::string> manifestClassPathFiles(const javaCommandParts& parts,
                                                jarClassPathReader read);

// What the key covers besides the launch's command line.
struct cacheKeyInputs {
  std::string javaProgram;  // the java program, or in process the VM library
  std::string runtimeHome;  // "" when unknown
  int version = 0;
  vmOptionVariables variables;
  std::string collector;  // the garbage collector the VM will run
  // The files the class path's manifests add (manifestClassPathFiles).
  std::vector<std::string> manifestFiles;
};

// Why a launch of `parts` with `variables` must run without a start-up
// cache, "" when it may have one: an option that handles class data sharing
// itself (-Xshare:..., -XX:SharedArchiveFile, ArchiveClassesAtExit,
// DumpLoadedClassList, SharedClassListFile, any -XX:...AOT... option), one
// that reads more options from a file the key cannot see (VMOptionsFile,
// Flags, an @argument file), among the launch's options or the variables;
// a class path or boot class path entry that is a directory (the runtime
// refuses to archive classes from one); or no class path at all. The
// reason reads after "none (".
std::string cacheRefusal(const javaCommandParts& parts,
                         const vmOptionVariables& variables);

// The text whose hash names the cache files of the launch of `parts`.
// Reads the runtime's release file and the status of its modules file and
// of every class path entry.
std::string cacheKeyText(const javaCommandParts& parts,
                         const cacheKeyInputs& inputs);

// True for a VM option of the launch that the background creation of the
// cache runs with as well: all that shape what is archived (heap and
// collector options, modules, the system properties that choose the class
// loader or the modules, ...), but not agents, logging and other output,
// which would act or write in the background, nor other system properties,
// which change nothing archived and may be secrets (copyenv values).
bool shapesTheArchive(const char* option);

// True for an option that loads an agent into the VM (-javaagent:,
// -agentlib:, -agentpath:, -Xrun...). Java 24 and later refuse an archive
// whose classes were linked ahead of time (-XX:+AOTClassLinking) in a VM
// with an agent, and then run with no archive at all.
bool loadsAnAgent(const std::string& option);

#endif
