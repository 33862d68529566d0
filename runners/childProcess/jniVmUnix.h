// The runner of the Unix deliverable: starts the Java runtime's own `java`
// program, in the launcher's own process or as a child that it waits for.
#ifndef LAUNCHER_RUNNERS_CHILDPROCESS_JNIVMUNIX_H
#define LAUNCHER_RUNNERS_CHILDPROCESS_JNIVMUNIX_H

#include <string>
#include <vector>

#include "launch/javaVm.h"
#include "util/fileHandles.h"
#include "util/strings.h"

class javaCommandLine;
class launchContext;

class jniVmUnix : public javaVm {
 public:
  jniVmUnix();
  ~jniVmUnix();

  // Starts `java` with the class path, boot path, VM options, main class and
  // parameters. When nothing is left to do after Java ends (no temporary
  // file in `launch`, no restart code), the launcher's own process
  // becomes `java` (execv): Java's exit status and every signal are then
  // its own, and this call does not return. Otherwise `java` runs as a
  // child: run waits for it and records its exit status (128 + N when a
  // signal N ended it). SIGTERM and SIGHUP sent to the launcher are passed
  // on to the child; SIGINT and SIGQUIT, which reach the child through the
  // terminal, are ignored while it runs. Signals that the launcher was
  // started with ignored (nohup) stay ignored, for Java too, except SIGCHLD:
  // waiting needs its default, and Java starts with it. A child that cannot
  // execute the Java program reports why on standard error and ends with
  // status 127.
  // A command line beyond execv's limits goes to Java 9 and later through
  // an argument file, deleted with the launch's other temporary files.
  // Throws "Main class not defined.", the no-runtime message, "fork failed"
  // and, for an older runtime, a message that the class path is too long.
  void run(launchContext& launch) override;

  // Returns a new path of the Java program: $JAVA_HOME/bin/java when that
  // exists, else the first "java" along PATH, else the newest installed
  // runtime. Throws the owned no-runtime message when there is none. run()
  // chooses with the "javapath" program and "javaversion" range as well.
  static char* getJavaPath();

  // Returns a new copy of the two-line no-runtime message.
  static char* getNoJreMessage();

  // Makes run() keep the launcher's process and wait for Java as a child
  // even when nothing is left to do afterwards: for callers that go on
  // after run(), such as tests.
  void keepProcess() { execInPlace = false; }

 private:
  // What `java` is started with.
  struct javaArguments {
    // The program, the options, the main class and the parameters,
    // null-terminated; borrowed from the command line, this description
    // and the holders of this object.
    std::vector<char*> argv;
    // The options among them, as `java` receives them (borrowed likewise).
    std::vector<char*> options;
    ownedString argumentFileOption;  // "@<file>" of a long command line
    std::string privateReference;    // "@/proc/self/fd/N" of the secrets
    fileDescriptor privateOptions;   // the file that it names
  };
  // Fills `arguments` for `line`. The private options ("copyenv" values)
  // go into a private argument file that Java reads through an inherited
  // descriptor (Java 9 and later, and a runtime of unknown version), so
  // that no other user sees them in the process's command line; Java 8 and
  // older read no argument files and get them on the command line, which
  // "+DEBUG" says. A vector beyond execv's limits is replaced by one that
  // names an argument file under /tmp (mode 0600), registered with
  // `launch`, that holds everything.
  void createArguments(const javaCommandLine& line, int runtimeVersion,
                       launchContext& launch, javaArguments* arguments);
  // Moves the private options of `arguments` into a private argument file,
  // as createArguments describes.
  void hidePrivateOptions(int runtimeVersion, javaArguments* arguments);
  // True when `launch` has no temporary file to delete and there is no
  // restart code to act on once Java has ended.
  bool nothingLeftAfterJava(const launchContext& launch) const;
  // Replaces the process image with javaPath and `argv`. On failure says
  // why on standard error and ends the process with status 127.
  [[noreturn]] void execJava(char* const* argv) const;
  // Runs javaPath with `argv` as a child, passing signals on, waits for it
  // and records its exit status.
  void waitForJava(char* const* argv);

  bool execInPlace = true;
};

#endif
