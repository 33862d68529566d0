// Path, file, directory and environment services. Every returned or
// appended string is owned by the receiver. Failures are thrown as owned
// message strings; nothing here prints.
//
// testFile and writeTempFile differ between the deliverables and live in
// pathServicesUnix.cc and pathServicesMac.cc; the build links one.
#ifndef LAUNCHER_UTIL_PATHSERVICES_H
#define LAUNCHER_UTIL_PATHSERVICES_H

#include <cstdint>
#include <string>
#include <vector>

#include "util/fileHandles.h"

class stringArray;

// Returns 1 when the file is there, else 0. Unix: its status can be read
// (any kind of entry). Mac: it can be opened for reading.
int testFile(const char* path);

// Returns a new absolute path for a program name or path, or null (also for
// a null or empty name). A name starting with "/" is copied unchanged; one
// containing "/" is made absolute against the working directory; otherwise
// the directories of PATH are searched in order and the first candidate
// that passes testFile wins. No execute permission is tested.
char* createExePath(const char* name);

// True when `path` leads (links followed) to a regular file that the
// effective user may execute: what a shell's search for a command accepts.
bool isExecutableFile(const char* path);

// Returns a new absolute path: the first file named `name` (a bare name)
// in the directories of PATH, in order, that passes isExecutableFile, as a
// shell finds a command: an entry without execute permission, or a
// directory, is passed over. An empty element of PATH is the working
// directory. Null when there is none, or PATH is unset or empty.
char* createProgramPathOnPath(const char* name);

// Returns a new absolute path. `path` starting with "/" is copied as
// written. Otherwise its components are applied, as text, to the canonical
// form of `base` (a file or a directory; null means the working directory):
// "." is skipped, ".." cuts the last component, an inner empty component
// adds a "/", a trailing "/" adds nothing. An empty result means the root
// directory and is returned as "/". A base that cannot be resolved is used
// as written. Throws "Unable to read the working directory: <reason>" when
// the working directory cannot be read.
char* createAbsolutePath(const char* base, const char* path);

// createAbsolutePath(`path`, "") as a std::string: the canonical form of
// `path` where it can be resolved (links followed), else `path` made
// absolute as text. Never throws: `path` as written when the working
// directory cannot be read.
std::string canonicalFormOf(const std::string& path);

// createAbsolutePath(null, `path`) as a std::string: `path` made absolute
// against the working directory, links not resolved. Never throws: `path`
// as written when the working directory cannot be read.
std::string absoluteFormOf(const std::string& path);

// Returns a new string: createAbsolutePath(`directory`, `path`) for a
// `directory` that is already canonical (a createAbsolutePath result), so
// that it is not resolved again: a configuration's entries are resolved
// against their source's directory without a system call each.
char* createPathIn(const char* directory, const char* path);

// Opens the regular file `path` for reading (close-on-exec, without
// waiting on a FIFO) and stores its size in bytes in `*size`. Throws
// "Unable to open '%s'" when it cannot be opened or is not a regular file
// (a directory, a device).
fileDescriptor openRegularFile(const char* path, int64_t* size);

// Returns the size of the file in bytes. Throws "Unable to open '%s'" when
// it cannot be opened for reading or is not a regular file (a directory, a
// device), "Unable to read '%s': <reason>" when its end cannot be found.
int64_t getFileSize(const char* path);

// Returns a new buffer of count + 1 bytes: up to `count` bytes read from
// `offset` (fewer when the file is shorter), then a NUL. Bytes are copied
// unchanged, NUL bytes included. Throws "Unable to open '%s'" as
// getFileSize does, "Unable to read '%s': <reason>" when reading fails.
char* createFileContent(const char* path, int64_t offset, int64_t count);

// Creates a new, uniquely named file under /tmp holding `text` (without its
// terminator), mode 0600, and returns its new path: createTempFile with the
// platform's template and way of making the file. Throws "Unable to create
// temporary file." or "Failed to write to temporary file."; a file that
// could not be written whole is removed again.
char* writeTempFile(const char* text);

// The names of the files of the directory open at `directoryFd` whose name
// passes nameHasSuffix for `suffix`, in byte order (strcmp), whatever
// order the file system lists them in. Left out: hidden names (a "."
// first, such as an editor's lock or swap file) and every entry that is
// not a regular file or a symbolic link to one (directories, FIFOs,
// sockets, devices, dangling links). An unreadable directory gives none.
// The descriptor stays with the caller.
std::vector<std::string> listFilesWithSuffix(int directoryFd,
                                             const char* suffix);

// The names in the directory open at `directoryFd`, but "." and "..", in
// the order the file system lists them; none when it cannot be read. The
// descriptor stays with the caller.
std::vector<std::string> listDirectoryNames(int directoryFd);

// Appends to `list` the absolute path, the directory's canonical path and
// the name, of every file of `directory` that listFilesWithSuffix lists, in
// its order. A directory that cannot be opened adds nothing.
void addFiles(stringArray* list, const char* directory, const char* suffix);

// Returns a new copy of the variable's value ("" when set but empty), or
// null when it is not set.
char* createEnvironmentValue(const char* name);

// Appends the name (the text before the first "=", or the whole entry when
// it has none) of every environment entry, in the environment's order.
void addEnvironmentNames(stringArray* list);

// Shared by the platform variants.

// True when `name` is longer than `suffix`, ends in it exactly and has a
// "." just before it.
bool nameHasSuffix(const char* name, const char* suffix);

// Returns what createAbsolutePath(directory, name) puts before a plain entry
// name (no "/", not "." or ".."): the canonical directory and a "/".
std::string entryPathPrefix(const char* directory);

#endif
