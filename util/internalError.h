// Failures that are not the program's own messages: anything else that is
// thrown (the standard library's out of memory, a system error from a
// thread it could not start, a bug's out-of-range access) reaches the one
// catch at the top of each program like a message, instead of ending the
// process with a core file.
#ifndef LAUNCHER_UTIL_INTERNALERROR_H
#define LAUNCHER_UTIL_INTERNALERROR_H

#include <exception>

// Returns a new owned message string for `failure` (not a message
// string): "Internal error: out of memory" for std::bad_alloc, "Internal
// error: <what()>" for another standard exception, "Internal error: an
// exception of unknown kind" for anything else. Never throws: null when
// not even that string can be had (kOutOfMemoryMessage says it then). The
// caller frees the string.
char* createInternalErrorMessage(const std::exception_ptr& failure);

// "Internal error: out of memory", static: for when no message can be made.
extern const char kOutOfMemoryMessage[];

#endif
