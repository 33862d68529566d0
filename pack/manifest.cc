/*
 * Reads and rewrites the main section of a jar manifest as text. findManifestAttribute works on
 * logical lines, which mainSectionLines builds by joining continuations, and isMultiRelease and
 * readManifestMainClass both go through it. createMultiReleaseManifest instead walks physical
 * lines, so it can splice its one line into the original text and leave every other byte and line
 * terminator as it was.
 */
#include "pack/manifest.h"

#include <strings.h>

#include <vector>

#include "archive/zipArchive.h"
#include "util/pathText.h"

namespace {

// The logical lines of the main section, continuations joined.
std::vector<std::string> mainSectionLines(const std::string& manifest) {
  // Collection stops at the first empty line. A line starting with a space is glued to the
  // previous logical line minus that one space, so "a.\n  B" gives "a. B". A leading space on the
  // very first line has nothing to join, so it stays a line of its own.
  std::vector<std::string> lines;
  for (const std::string& line : textLines(manifest)) {
    if (line.empty()) break;
    if (line[0] == ' ' && !lines.empty())
      lines.back() += line.substr(1);
    else
      lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::optional<std::string> findManifestAttribute(const std::string& manifest,
                                                 const std::string& name) {
  for (const std::string& line : mainSectionLines(manifest)) {
    // The name must be exactly the text before the first colon. "Main-Class-Path: x" has its colon
    // at 15, not 10, so it is skipped.
    size_t colon = line.find(':');
    if (colon != name.size() ||
        strncasecmp(line.c_str(), name.c_str(), colon) != 0)
      continue;
    return trimmed(line.substr(colon + 1), " \t");
  }
  return std::nullopt;
}

bool isMultiRelease(const std::string& manifest) {
  std::optional<std::string> value =
      findManifestAttribute(manifest, "Multi-Release");
  return value && strcasecmp(value->c_str(), "true") == 0;
}

std::string createMultiReleaseManifest(const std::string& manifest) {
  const std::string name = "Multi-Release";
  // The terminator comes from the first line break: CR LF when that break is CR followed by LF,
  // else the lone CR or LF; a manifest without any break gets CR LF.
  size_t firstBreak = manifest.find_first_of("\r\n");
  std::string terminator = "\r\n";
  if (firstBreak != std::string::npos)
    terminator = manifest.compare(firstBreak, 2, "\r\n") == 0
                     ? "\r\n"
                     : manifest.substr(firstBreak, 1);
  std::string line = name + ": true" + terminator;

  // Physical lines of the main section; an attribute spans the lines that
  // continue it.
  size_t at = 0, found = std::string::npos, foundEnd = 0;
  bool inFound = false;
  while (at < manifest.size()) {
    size_t end = manifest.find_first_of("\r\n", at);
    size_t next = end == std::string::npos ? manifest.size()
                  : manifest.compare(end, 2, "\r\n") == 0 ? end + 2
                                                            : end + 1;
    if (end == at) break;  // the empty line that ends the main section
    // A continuation extends the span only while inFound holds, so continuations of other
    // attributes are passed over.
    if (manifest[at] == ' ' && inFound) {
      foundEnd = next;
    } else {
      // Comparing name.size() + 1 = 14 bytes includes the colon, so "Multi-Release-X:" does not
      // match. Once found is set, no later line matches, so only the first occurrence is replaced.
      inFound = found == std::string::npos &&
                strncasecmp(manifest.c_str() + at, "Multi-Release:",
                            name.size() + 1) == 0;
      if (inFound) {
        found = at;
        foundEnd = next;
      }
    }
    if (end == std::string::npos) {
      // The last line has no terminator, so `at` is put at the end and an addition below goes
      // after everything.
      at = manifest.size();
      break;
    }
    at = next;
  }
  if (found != std::string::npos) {
    std::string replaced = manifest;
    // The replaced attribute keeps its place; a final line without
    // terminator gets one, so that Java reads it.
    return replaced.replace(found, foundEnd - found, line);
  }
  // Nothing was found, so `at` is where the empty line starts, or the end. For "Manifest-Version:
  // 1.0" with no break, CR LF is appended before the new line.
  std::string text = manifest.substr(0, at);
  if (!text.empty() && text.back() != '\n' && text.back() != '\r')
    text += terminator;
  return text + line + manifest.substr(at);
}

std::optional<std::string> readManifestMainClass(const char* jarPath) {
  std::optional<std::string> manifest =
      readArchiveEntry(jarPath, "META-INF/MANIFEST.MF");
  // A jar without a manifest and a Main-Class with an empty value both give nothing.
  if (!manifest) return std::nullopt;
  std::optional<std::string> mainClass =
      findManifestAttribute(*manifest, "Main-Class");
  if (!mainClass || mainClass->empty()) return std::nullopt;
  return mainClass;
}
