// What packing makes of the "Class-Path" of the application's manifest.
// Java loads classes from every file it names, relative to the program's
// own directory or by an absolute path, on the machine where the program
// runs. An entry that names a jar packed into the program would make Java
// read a second copy from beside it (or one that somebody else put there),
// so it is dropped; the others stay, as Java follows them, unless the
// packer asks that they go too.
#ifndef LAUNCHER_PACK_MANIFESTCLASSPATH_H
#define LAUNCHER_PACK_MANIFESTCLASSPATH_H

#include <optional>
#include <string>
#include <vector>

struct classPathRewrite {
  // The manifest's new text; none when it stays as it is.
  std::optional<std::string> manifest;
  // The entries, as written, that name a packed jar (dropped).
  std::vector<std::string> packed;
  // The entries that name something not packed: kept, or dropped when the
  // packer asked for it.
  std::vector<std::string> outside;
};

// For `manifest`, the manifest of the jar at `application`, packed with
// the jars at `libraries`: which "Class-Path" entries name one of those
// jars (the application's own included) and which do not. An entry
// names a file relative to the application's directory, or by an
// absolute path (a "file:" URL's path too, with its %XX escapes decoded);
// it names a packed jar when that path leads to the same file. The
// manifest is rewritten without the entries that name packed jars, and,
// with `dropOutside`, without the others too; without a "Class-Path" it
// stays as it is.
classPathRewrite rewriteClassPath(const std::string& manifest,
                                  const std::string& application,
                                  const std::vector<std::string>& libraries,
                                  bool dropOutside);

// The lines that tell the user what `rewrite` did and what the program
// will read from outside its own file (none when nothing).
std::vector<std::string> describeClassPathRewrite(
    const classPathRewrite& rewrite, bool dropOutside);

#endif
