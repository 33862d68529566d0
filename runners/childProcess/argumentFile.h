// Long command lines: Linux refuses to execute a program when one argument
// exceeds 128 KiB or all of them with the environment exceed the system's
// limit. Java 9 and later read their options from an argument file instead
// ("java @file").
//
// Design: docs/security.md.
#ifndef LAUNCHER_RUNNERS_CHILDPROCESS_ARGUMENTFILE_H
#define LAUNCHER_RUNNERS_CHILDPROCESS_ARGUMENTFILE_H

#include <string>
#include <vector>

// True when `argv` (null-terminated) together with the current environment
// fits the limits of execv.
bool commandLineFits(char* const* argv);

// Returns `argument` quoted for a Java argument file: in double quotes, with
// backslash, double quote and line breaks escaped.
std::string quoteForArgumentFile(const char* argument);

// Writes the arguments `argv` (null-terminated; argv[0], the program, is
// left out) into a new file under /tmp, one quoted argument per line, and
// returns its new path. Throws "Unable to create temporary file." or
// "Failed to write to temporary file.".
char* writeArgumentFile(char* const* argv);

// Secrets for Java's command line: Java 9 and later read "@FILE" arguments
// among their options, and /proc/self/fd/N names the file open at
// descriptor N. A file that only exists as an open descriptor, inherited by
// Java across exec, carries the options that must not be seen in
// /proc/PID/cmdline, which every user can read.

// Makes a file that no other user can open (Linux: a memory file, which has
// no name; elsewhere a file of mode 0600 under /tmp, removed at once) and
// writes `options` into it, one quoted argument per line, ready to be read
// from its start. Returns its descriptor, which is NOT close-on-exec, so
// that the Java program started with argumentFileReference(fd) can read
// it; the caller closes it once no such program is started any more.
// Returns -1 with errno set when it cannot be made or written.
int createPrivateArgumentFile(const std::vector<const char*>& options);

// The argument that makes Java read the argument file open at `fd`:
// "@/proc/self/fd/<fd>" ("@/dev/fd/<fd>" where there is no /proc).
std::string argumentFileReference(int fd);

#endif
