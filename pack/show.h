// "launcher-pack --show": what a packed program carries, found exactly as
// the launcher finds it.
#ifndef LAUNCHER_PACK_SHOW_H
#define LAUNCHER_PACK_SHOW_H

#include <string>

// The directives carried by the file at `path`, found exactly as the
// launcher finds them. Throws "'%s' carries no directives..." when it is
// too small for an archive, has no archive comment or an empty one.
std::string readCarriedDirectives(const char* path);

// What "--show" prints for the file at `path`: its directives, ended by a
// line feed, then the comment line "# N entries in the archive", then,
// for an ELF program, "# runs on ..." (its launcher image's needs with
// those its runtime records, describeSystemNeeds), then, when it carries a
// Java runtime, "# carries a Java runtime: ..." (checked whole first) and a
// "# carries a system library: ..." line for each shared library copied
// into it (systemLibraries.h), then "# desktop ..." lines for what it
// carries for the desktop (its id, name, icons, file types). Throws as
// readCarriedDirectives does, when the archive cannot be read, and when the
// runtime is damaged.
std::string createShowText(const char* path);

#endif
