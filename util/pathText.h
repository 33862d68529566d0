// Paths and short texts taken apart as text, without asking the file
// system.
#ifndef LAUNCHER_UTIL_PATHTEXT_H
#define LAUNCHER_UTIL_PATHTEXT_H

#include <string>
#include <vector>

// The directory part of `path`: everything before its last "/", "/" for a
// file in the root directory, "." for a bare name.
std::string directoryOf(const std::string& path);

// The last component of `path`: everything after its last "/".
std::string baseName(const std::string& path);

// `path` without its last `levels` components ("/a/b/c", 2: "/a"); "" when
// it has fewer.
std::string ancestorOf(const std::string& path, int levels);

// True when `text` starts with `prefix`.
bool startsWith(const std::string& text, const std::string& prefix);

// True when `text` ends with `suffix`.
bool endsWith(const std::string& text, const std::string& suffix);

// True when `text` holds a byte below 0x20 or DEL (a line break included),
// which no directive value, desktop entry value or path in one holds.
bool holdsControlByte(const std::string& text);

// `text` without the characters of `blanks` at its start and end.
std::string trimmed(const std::string& text, const char* blanks);

// The words of `text`: its runs of characters other than spaces, tabs,
// line breaks and form feeds, in order (none for a blank text).
std::vector<std::string> words(const std::string& text);

// Compares two dotted version numbers ("2.17", "2.34") component by
// component as numbers: negative, zero or positive as `a` is lower than,
// equal to or higher than `b`. A missing component counts as 0; a
// component stops at its first character other than a digit.
int compareDottedNumbers(const std::string& a, const std::string& b);

// The lines of `text`, each ended by CR LF, LF or CR (or by the end of the
// text), without their terminators. A text that ends with a terminator
// has no empty line after it.
std::vector<std::string> textLines(const std::string& text);

#endif
