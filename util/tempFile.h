// Temporary files written whole at once: the environment dump and the Java
// argument file. The platforms differ only in how the unique file is made.
#ifndef LAUNCHER_UTIL_TEMPFILE_H
#define LAUNCHER_UTIL_TEMPFILE_H

#include "util/uniqueFile.h"

// Makes a new file from a writable copy of a template, replacing its
// trailing X's to make the name unique, mode 0600 and close-on-exec.
// Returns the open descriptor, or -1 with errno set.
typedef int (*uniqueFileMaker)(char* pathTemplate);

// Creates a new file with `makeFile` from `pathTemplate` (borrowed), writes
// `text` into it (without its terminator) and closes it. Returns the new
// path; the caller frees it, and removes the file when done with it.
// Throws "Unable to create temporary file." when no file could be made, and
// "Failed to write to temporary file." when the text could not be written
// whole or closing the file failed; that file is then removed again.
char* createTempFile(const char* pathTemplate, const char* text,
                     uniqueFileMaker makeFile = createUniqueFile);

#endif
