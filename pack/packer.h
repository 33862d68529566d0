// Packaging: joins a launcher image and an application's Java archives
// into one executable whose archive comment carries the launch directives,
// and reads those directives back.
//
// Checked before anything is written: the archives, the launcher image, that
// the output is none of the inputs, the directives (through the launcher's
// own configuration reader, so a directive the launcher would refuse is
// refused here), their size and the main class. Every entry is checked as
// it is copied. The result is written to a temporary file beside the output
// and renamed over it, so a failure leaves no output behind. Failures are
// thrown as owned message strings.
#ifndef LAUNCHER_PACK_PACKER_H
#define LAUNCHER_PACK_PACKER_H

#include <string>
#include <vector>

#include "launch/idleVm.h"
#include "pack/linkedRuntime.h"

struct packRequest {
  std::string output;
  std::string launcher;
  std::string mainClass;  // "" when not given
  std::vector<std::string> vmParams;
  std::string directivesFile;  // "" when none
  bool startupCache = false;   // --startup-cache: a "startupcache" line
  // "--runtime" (jdk "" for none, "keep", "auto" or a JDK's home),
  // "--add-modules" and "--locales".
  runtimeRequest runtime;
  std::string jar;                     // the application
  std::vector<std::string> libraries;  // merged into it, in this order
};

// Writes request.output (mode 0755): the launcher image, then the Java
// runtime region when request.runtime asks for one (see packedRuntime.h),
// then one archive
// holding the entries of the jar and its libraries as planMerge orders them,
// their stored bytes copied unchanged, every offset counted from the start
// of the output. The archive comment holds the directives: "mainclass"
// (from the request, else from the jar's manifest unless the directives
// file names one), a "vmparam" line for each option, then the lines of the
// directives file. The same inputs give the same bytes. Returns the notes
// for the user: what the runtime is and where it came from, what merging
// left out.
std::vector<std::string> packLauncher(const packRequest& request);

// The directive lines for the main class (none when empty), the VM
// options and, when `startupCache` is set, "startupcache", each ended by a
// line feed. Throws when a value is empty or holds a line break, which would
// split it into two directives.
std::string createCommandDirectives(const std::string& mainClass,
                                    const std::vector<std::string>& vmParams,
                                    bool startupCache = false);

// The text of a directives file, ended by a line feed when its last line
// lacks one, and without the byte-order mark that an editor may have put
// before its first line: the launcher skips one only at the start of the
// whole comment, where this text may not stand. Throws when it holds a NUL
// byte, which would end the launcher's reading there.
std::string createFileDirectives(const std::string& fileText,
                                 const std::string& fileName);

// Runs directives through the launcher's configuration reader on a launch
// description that runs nothing, as the launcher would read them from an
// executable at `sourceName` (relative paths resolve against its
// directory). Reading directives makes no files.
class directiveCheck {
 public:
  explicit directiveCheck(const std::string& sourceName);
  directiveCheck(const directiveCheck&) = delete;
  directiveCheck& operator=(const directiveCheck&) = delete;

  // Carries out `text` one line at a time; throws the reader's message as
  // "<origin>, line N: <message>".
  void check(const std::string& text, const std::string& origin);
  // The main class the directives checked so far set, "" when none.
  std::string mainClass() const;

 private:
  idleVm vm;
  std::string sourceName;
};

// The directives carried by the file at `path`, found exactly as the
// launcher finds them. Throws "'%s' carries no directives..." when it is
// too small for an archive, has no archive comment or an empty one.
std::string readCarriedDirectives(const char* path);

// What "--show" prints for the file at `path`: its directives, ended by a
// line feed, then the comment line "# N entries in the archive", then,
// when it carries a Java runtime, "# carries a Java runtime: ...". Throws as
// readCarriedDirectives does, and when the archive cannot be read.
std::string createShowText(const char* path);

// The launcher image used when none is named: launcher-unix beside this
// program, found through /proc/self/exe, else through `argv0`.
std::string defaultLauncherPath(const char* argv0);

#endif
