// The manifest of a Java archive: where the application names its main
// class.
#ifndef LAUNCHER_ARCHIVE_MANIFEST_H
#define LAUNCHER_ARCHIVE_MANIFEST_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A manifest as java.util.jar.Manifest reads it (Java 9 and later): lines
// end in CR LF, LF or CR and hold at most 512 bytes with their line break; a
// section is a series of "Name: value" headers, each continued by lines
// that begin with one space; attribute names are 1 to 70 letters, digits,
// "-" or "_"; an empty line ends a section, and every section after the
// main one begins with a "Name: " header. A last line without a line break
// is ignored.
struct javaManifest {
  // The attributes of the main section in their order, names as written,
  // values as Java holds them (continuations joined, nothing trimmed). When
  // Java cannot read the main section, those before the line it fails on.
  std::vector<std::pair<std::string, std::string>> mainAttributes;
  // True when Java throws while reading the main section.
  bool mainSectionFails = false;
  // "" when Java reads every line; otherwise why it refuses the manifest
  // or loses a line, starting with the line's number ("line 3 ...").
  std::string problem;
};
javaManifest readJavaManifest(const std::string& manifest);

// The value of the attribute `name` in the main section of `manifest` as
// readJavaManifest reads it, or nothing when absent. Names compare without
// regard to ASCII letter case; of several, the last counts, as for Java.
// Blanks (spaces and tabs) around the value are dropped.
std::optional<std::string> findManifestAttribute(const std::string& manifest,
                                                 const std::string& name);

// True when Java takes the jar of `manifest` for a multi-release jar: the
// text holds "Multi-Release: true" (ASCII letter case aside) and the main
// section, read without failure, says "Multi-Release" is "true" (letter
// case aside, nothing around it).
bool isMultiRelease(const std::string& manifest);

// `manifest` with the attribute `name` in its main section set to
// `value`: every attribute of that name (letter case aside) is removed with
// its continuation lines, and the new one takes the place of the first, or
// is added at the end of the main section; without `value` they are only
// removed. Its lines hold at most 72 bytes, continued as Java continues
// them. Lines keep the manifest's own line terminator; a last line
// without one gets it, so that Java reads that line.
std::string createManifestWithAttribute(
    const std::string& manifest, const std::string& name,
    const std::optional<std::string>& value);

// `manifest` with "Multi-Release: true" in its main section
// (createManifestWithAttribute).
std::string createMultiReleaseManifest(const std::string& manifest);

#endif
