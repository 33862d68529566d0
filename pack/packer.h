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

#include <cstdint>
#include <string>
#include <vector>

#include "archive/zipReader.h"
#include "launch/idleVm.h"

// How much content the jars' entries may hold together, uncompressed,
// unless the request says otherwise: far beyond any real application, far
// below what a zip bomb unpacks to.
const uint64_t kDefaultMaxInflatedSize = (uint64_t)8 << 30;

struct packRequest {
  std::string output;
  std::string launcher;
  std::string mainClass;  // "" when not given
  std::vector<std::string> vmParams;
  std::string directivesFile;  // "" when none
  bool startupCache = false;   // --startup-cache: a "startupcache" line
  std::string jar;                     // the application
  std::vector<std::string> libraries;  // merged into it, in this order
  // The most content, in bytes, that the entries of all jars may declare
  // together (--max-inflated-size).
  uint64_t maxInflatedSize = kDefaultMaxInflatedSize;
};

// Writes request.output (mode 0755): the launcher image, then one archive
// holding the entries of the jar and its libraries as planMerge orders them,
// their stored bytes copied unchanged, every offset counted from the start
// of the output. The archive comment holds the directives: "mainclass"
// (from the request, else from the jar's manifest unless the directives
// file names one), a "vmparam" line for each option, then the lines of the
// directives file. The same inputs give the same bytes. Returns the notes
// for the user of what merging left out.
//
// Before anything is inflated, each jar's entries are located and must not
// overlap (zipReader::checkLayout), and the sizes that all entries declare
// must not add up to more than request.maxInflatedSize: inflating stops at
// an entry's declared size, so packing never unpacks more than that. The
// application's manifest must be one that Java reads whole
// (readJavaManifest), and a main class taken from it must hold no control
// byte.
std::vector<std::string> packLauncher(const packRequest& request);

// Checks `jars` (borrowed) before anything of them is inflated: every entry
// located, no two entries of a jar overlapping (zipReader::checkLayout), and
// the sizes all entries declare adding up to at most `maxInflatedSize`.
// Throws naming the jar and the entry.
void checkJarsBeforeInflating(const std::vector<const zipReader*>& jars,
                              uint64_t maxInflatedSize);

// The directive lines for the main class (none when empty), the VM
// options and, when `startupCache` is set, "startupcache", each ended by a
// line feed. Throws when a value is empty, holds a line break, which would
// split it into two directives, or another control byte: a NUL would end
// the launcher's reading of the directives there, and the others show as
// something else or nothing.
std::string createCommandDirectives(const std::string& mainClass,
                                    const std::vector<std::string>& vmParams,
                                    bool startupCache = false);

// The text of a directives file, ended by a line feed when its last line
// lacks one, and without the byte-order mark that an editor may have put
// before its first line: the launcher skips one only at the start of the
// whole comment, where this text may not stand. Throws naming the line when
// it holds a control byte other than the CR and LF that end lines: a NUL
// would end the launcher's reading there.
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
// line feed, then the comment line "# N entries in the archive". Throws as
// readCarriedDirectives does, and when the archive cannot be read.
std::string createShowText(const char* path);

// The launcher image used when none is named: launcher-unix beside this
// program, found through /proc/self/exe, else through `argv0`.
std::string defaultLauncherPath(const char* argv0);

#endif
