/*
 * Writes, reads and finds the small text record of what a carried Java runtime needs of the host
 * system. formatSystemNeeds turns a systemNeeds into "key value" lines, and parseSystemNeeds reads
 * them back, checking each value and passing over keys it does not know. readCarriedSystemNeeds
 * maps the program file and checks the region and its index against the mapping. It then finds the
 * record in the region's index, inflates only that entry's chunks into a string and hands the
 * string to parseSystemNeeds. Every failure along that path becomes one thrown "damaged" message
 * naming the file.
 */
#include "carried/systemNeeds.h"

#include <algorithm>

#include "archive/mappedFile.h"
#include "util/pathText.h"
#include "util/strings.h"

// Matched exactly against each index entry's name in readCarriedSystemNeeds.
const char kSystemNeedsEntry[] = "system-needs";

namespace {

// True when `value` is a dotted version: "2.34".
bool isVersion(const std::string& value) {
  // Only digits and dots are accepted, and the first byte may not be a dot: "2.34" and "17" pass,
  // "2.3x" fails at the 'x' and ".5" at its first byte.
  return !value.empty() &&
         value.find_first_not_of("0123456789.") == std::string::npos &&
         value[0] != '.';
}

}  // namespace

std::string formatSystemNeeds(const systemNeeds& needs) {
  // The architecture line is written unconditionally because parseSystemNeeds refuses a record
  // without one.
  std::string text = "architecture " + needs.architecture + "\n";
  if (!needs.interpreter.empty())
    text += "interpreter " + needs.interpreter + "\n";
  if (!needs.glibc.empty()) text += "glibc " + needs.glibc + "\n";
  // A sorted copy keeps the caller's order untouched and makes the output byte-ordered: given
  // libz.so.1 then libX11.so.6, libX11 is written first, since 'X' sorts before 'z'.
  std::vector<std::string> libraries = needs.systemLibraries;
  std::sort(libraries.begin(), libraries.end());
  for (const std::string& library : libraries)
    text += "system-library " + library + "\n";
  // Written in the order given; a file name may hold spaces, because the parser splits only at the
  // first space after the version.
  for (const glibcOfFile& file : needs.glibcOf)
    text += "glibc-of " + file.glibc + " " + file.file + "\n";
  for (const startLibrary& library : needs.startLibraries) {
    // The soname, then each version after a single space; a library with no versions gives just
    // "start-library <soname>".
    text += "start-library " + library.soname;
    for (const std::string& version : library.versions) text += " " + version;
    text += "\n";
  }
  return text;
}

// Returns "" or the first problem; `needs` is reset first, so nothing from an earlier call
// survives, even on failure.
std::string parseSystemNeeds(const std::string& text, systemNeeds* needs) {
  *needs = systemNeeds();
  std::vector<std::string> lines = textLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Numbered from 1 and counted before blank lines are skipped, so blank lines still advance the
    // number a message shows.
    std::string where = "line " + std::to_string(i + 1) + ": ";
    if (lines[i].empty()) continue;
    // The key ends at the first space and the value keeps every later space; "architecture" and
    // "architecture " both fail as "no value".
    size_t space = lines[i].find(' ');
    if (space == std::string::npos || space + 1 == lines[i].size())
      return where + "no value";
    std::string key = lines[i].substr(0, space);
    std::string value = lines[i].substr(space + 1);
    if (holdsControlByte(value)) return where + "a control character";
    // Keys not named in this chain fall through without error, so records with later keys still
    // parse.
    if (key == "architecture") {
      needs->architecture = value;
    } else if (key == "interpreter") {
      // The value has at least one byte here, since an empty value was refused above.
      if (value[0] != '/') return where + "an interpreter that is no path";
      needs->interpreter = value;
    } else if (key == "glibc") {
      if (!isVersion(value))
        return where + "a C library version that is no version";
      needs->glibc = value;
    } else if (key == "system-library") {
      if (value.find('/') != std::string::npos)
        return where + "a library name with a '/'";
      needs->systemLibraries.push_back(value);
    } else if (key == "glibc-of") {
      // The version is what comes before the first space; the rest, spaces included, is the file.
      // "2.34" alone has no space, and "lib/libjava.so 2.34" fails the version check.
      size_t name = value.find(' ');
      glibcOfFile file;
      file.glibc = value.substr(0, name);
      if (name == std::string::npos || name + 1 == value.size() ||
          !isVersion(file.glibc))
        return where + "no C library version and file";
      file.file = value.substr(name + 1);
      needs->glibcOf.push_back(file);
    } else if (key == "start-library") {
      std::vector<std::string> parts = words(value);
      if (parts.empty()) return where + "no value";
      if (parts[0].find('/') != std::string::npos)
        return where + "a library name with a '/'";
      startLibrary library;
      library.soname = parts[0];
      // Every word after the soname becomes a version, in the order written.
      library.versions.assign(parts.begin() + 1, parts.end());
      needs->startLibraries.push_back(library);
    }
  }
  // Checked only after all lines are read, so the architecture line may stand anywhere.
  if (needs->architecture.empty()) return "it names no architecture";
  return "";
}

bool readCarriedSystemNeeds(const char* path, const runtimeRegion& region,
                            systemNeeds* needs) {
  mappedFile mapped(path);
  // The region and its index inside it must both lie within the mapping before any byte is read
  // from them.
  if (!mapped.holds(region.start, region.length) ||
      !mapped.holds(region.start + region.indexOffset, region.indexLength))
    throwMessage(
        "The Java runtime inside '%s' is damaged: the file is cut short", path);
  const unsigned char* bytes = mapped.data() + region.start;
  std::string damage;
  std::vector<runtimeEntry> entries =
      parseRuntimeIndex(bytes + region.indexOffset, region, &damage);
  if (!damage.empty())
    throwMessage("The Java runtime inside '%s' is damaged: %s", path,
                 damage.c_str());
  auto entry = std::find_if(
      entries.begin(), entries.end(),
      [](const runtimeEntry& e) { return e.name == kSystemNeedsEntry; });
  // No entry of that name means the record was never written; that is not damage.
  if (entry == entries.end()) return false;
  // A few hundred bytes in truth; more is no record this launcher wrote.
  if (entry->directory || entry->size > 64 * 1024)
    throwMessage("The Java runtime inside '%s' is damaged: '%s' is no record",
                 path, kSystemNeedsEntry);
  // Sized to the entry's length up front so that each inflated piece can be copied in at its own
  // offset.
  std::string text(entry->size, '\0');
  // A one-entry list, so that only this entry's chunks are inflated.
  std::vector<runtimeEntry> one(1, *entry);
  damage = inflateRuntimeChunks(
      bytes, region.length, one, region.chunkSize, 1,
      [&](size_t, uint64_t offset, const unsigned char* data, size_t length) {
        std::copy(data, data + length, &text[offset]);
      });
  // Parsing happens only when inflation succeeded, and either kind of failure is thrown with the
  // same wording.
  if (damage.empty()) damage = parseSystemNeeds(text, needs);
  if (!damage.empty())
    throwMessage("The Java runtime inside '%s' is damaged: '%s': %s", path,
                 kSystemNeedsEntry, damage.c_str());
  return true;
}
