// The Java command line of a launch description, built once for both
// runners: the class path, the boot class path option that the runtime
// version calls for, the VM options, the main class and the parameters, and
// the "+DEBUG" echo of them. The child runner turns it into an argument
// vector for `java`, the in-process runner into JavaVMOption records.
//
// Where the launcher's own file goes: on Java 9 and later, and on a runtime
// whose version is unknown, it is the first class path entry, exactly where
// `java -jar` puts an application, so its classes have a class loader, see
// the platform modules and the manifest's Class-Path is honoured. Only a
// runtime known to be Java 8 or older gets it first on the boot class path
// ("-Xbootclasspath/p:"), as that runtime's class path cannot override it.
#ifndef LAUNCHER_VM_JAVACOMMANDLINE_H
#define LAUNCHER_VM_JAVACOMMANDLINE_H

#include <vector>

#include "util/strings.h"
#include "vm/javaVm.h"

class javaCommandLine {
 public:
  // How the class path is passed: "-cp" and the path as two arguments of
  // the `java` program, or one "-Djava.class.path=" option of a VM created
  // in process.
  enum form { forChildProcess, forInProcess };

  // Builds the command line of `vm` for a runtime of major version
  // `runtimeVersion` (0 when unknown). `vm` is borrowed and must outlive
  // this object, which points at its strings; the strings it makes itself
  // (the joined paths) it owns and frees.
  javaCommandLine(const javaVm& vm, int runtimeVersion, form how);
  javaCommandLine(const javaCommandLine&) = delete;
  javaCommandLine& operator=(const javaCommandLine&) = delete;

  // The options between the Java program and the main class, in order: the
  // class path, the boot class path option, the VM options. Borrowed.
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
  const javaVm& vm;
  form how;
  ownedString classPath;
  ownedString classPathOption;  // "-Djava.class.path=..." in process
  ownedString bootOption;
  std::vector<char*> options;
};

#endif
