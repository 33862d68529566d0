// The directives that a packed program carries in its archive comment:
// made from launcher-pack's command line and a directives file, and checked
// before anything is written, each value for what would not stay one
// directive and every line by the launcher's own configuration reader, so
// that a directive the launcher would refuse is refused here.
#ifndef LAUNCHER_PACK_DIRECTIVES_H
#define LAUNCHER_PACK_DIRECTIVES_H

#include <cstddef>
#include <string>
#include <vector>

#include "launch/idleVm.h"

// How many bytes an archive comment, and so the directives, can hold.
const size_t kLargestComment = 65535;

// The directive lines for the main class (none when empty), the VM
// options and, when `startupCache` is set, "startupcache", each ended by a
// line feed. Throws when a value is empty, holds a line break, which would
// split it into two directives, or another control byte: a NUL would end
// the launcher's reading of the directives there, and the others show as
// something else or nothing.
std::string createCommandDirectives(const std::string& mainClass,
                                    const std::vector<std::string>& vmParams,
                                    bool startupCache = false);

// The content of the directives file `path`. Throws when it is larger than
// an archive comment could hold (before reading it), and as getFileSize
// and createFileContent do.
std::string readDirectivesFile(const char* path);

// The text of a directives file, ended by a line feed when its last line
// lacks one, and without the byte-order mark that an editor may have put
// before its first line: the launcher skips one only at the start of the
// whole comment, where this text may not stand. Throws naming the line when
// it holds a control byte other than the CR and LF that end lines: a NUL
// would end the launcher's reading there.
std::string createFileDirectives(const std::string& fileText,
                                 const std::string& fileName);

// `text` as a one-line message shows it: every byte that would not show as
// itself written as "\xNN" (createVisibleText), NUL bytes included.
std::string visibleText(const std::string& text);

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

#endif
