// The class path that a jar's manifest adds: the runtime also loads classes
// from the files its "Class-Path" attribute names, and checks them against
// a class archive made with the jar.
#ifndef LAUNCHER_ARCHIVE_JARCLASSPATH_H
#define LAUNCHER_ARCHIVE_JARCLASSPATH_H

#include <string>
#include <vector>

// The entries of the "Class-Path" attribute in the main section of the
// manifest of the jar at `jar` (the archive that ends the file, so a packed
// program's too), as written, split at blanks as the runtime splits them, in
// order. None when the file is no archive or a damaged one, has no manifest or
// no such attribute, or cannot be read. Never throws.
std::vector<std::string> readJarClassPath(const std::string& jar);

#endif
