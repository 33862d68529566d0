// What the dynamic loader's message for a Java VM library that would not
// load means for the user: the library or the C library version that this
// system lacks.
#ifndef LAUNCHER_RUNTIME_LOADFAILURE_H
#define LAUNCHER_RUNTIME_LOADFAILURE_H

#include <string>

// For the loader's message `loaderError` (dlerror, or the line a program
// prints before its main): "it needs libz.so.1, which this system lacks"
// for a library it cannot find, "it needs glibc 2.34 or later, which this
// system lacks" for a symbol version the C library does not define; ""
// for any other failure.
std::string explainLoadFailure(const std::string& loaderError);

#endif
