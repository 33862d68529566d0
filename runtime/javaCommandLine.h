// The Java command line of a launch, built once for both runners: the class
// path, the boot class path option that the runtime version calls for, the
// VM options, the main class and the parameters, and the "+DEBUG" echo of
// them. The child runner turns it into an argument vector for `java`, the
// in-process runner into JavaVMOption records.
//
// Where the launcher's own file goes: on Java 9 and later, and on a runtime
// whose version is unknown, it is the first class path entry, exactly where
// `java -jar` puts an application, so its classes have a class loader, see
// the platform modules and the manifest's Class-Path is honoured. Only a
// runtime known to be Java 8 or older gets it first on the boot class path
// ("-Xbootclasspath/p:"), as that runtime's class path cannot override it.
#ifndef LAUNCHER_RUNTIME_JAVACOMMANDLINE_H
#define LAUNCHER_RUNTIME_JAVACOMMANDLINE_H

#include <string>
#include <vector>

#include "util/stringArray.h"
#include "util/strings.h"

// What a Java command line is made of. Every member is borrowed and must
// outlive the command line built from it.
struct javaCommandParts {
  const stringArray* classPath = nullptr;
  // The boot class path entries, the launcher's own file among them when
  // it carries the application's archive.
  const stringArray* bootPath = nullptr;
  const char* ownArchive = nullptr;  // that own file, or null
  const stringArray* vmOptions = nullptr;
  // Options the launch adds after the VM options (the start-up cache's);
  // may be null.
  const std::vector<std::string>* addedOptions = nullptr;
  const char* mainClass = nullptr;
  const stringArray* params = nullptr;
};

class javaCommandLine {
 public:
  // How the class path is passed: "-cp" and the path as two arguments of
  // the `java` program, or one "-Djava.class.path=" option of a VM created
  // in process.
  enum form { forChildProcess, forInProcess };

  // Builds the command line of `parts` for a runtime of major version
  // `runtimeVersion` (0 when unknown). This object points at the strings of
  // `parts`, which must outlive it; the strings it makes itself (the joined
  // paths) it owns and frees.
  javaCommandLine(const javaCommandParts& parts, int runtimeVersion, form how);
  javaCommandLine(const javaCommandLine&) = delete;
  javaCommandLine& operator=(const javaCommandLine&) = delete;

  // The options between the Java program and the main class, in order: the
  // class path, the boot class path option, the VM options, the added
  // options. Borrowed.
  const std::vector<char*>& getOptions() const { return options; }
  // The joined class path (own file first where it goes there), or null
  // when it is empty.
  const char* getClassPath() const { return classPath.get(); }
  // The whole boot class path option, or null when there is no boot entry.
  const char* getBootOption() const { return bootOption.get(); }

  // Writes the "+DEBUG" echo of the program, the options and the main
  // class on standard output when debug is on: single blanks between the
  // items, none after the main class, and "-classpath" shown for "-cp".
  void echoHead(const char* program) const;
  // Writes " " and each parameter when debug is on.
  void echoParams() const;

 private:
  javaCommandParts parts;
  form how;
  ownedString classPath;
  ownedString classPathOption;  // "-Djava.class.path=..." in process
  ownedString bootOption;
  std::vector<char*> options;
};

#endif
