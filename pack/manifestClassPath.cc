/*
 * Splits a manifest's Class-Path entries into those that lead to a jar being packed and those that
 * do not, and rebuilds the attribute from what is kept. Two paths name the same jar when stat
 * gives the same device and inode, so different spellings of one path, or links to it, still
 * match. describeClassPathRewrite turns the result into the notes shown to the user.
 */
#include "pack/manifestClassPath.h"

#include <sys/stat.h>

#include "archive/manifest.h"
#include "util/pathText.h"

namespace {

// -1 marks a character that is no hex digit, so a malformed escape is copied as it is.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path that the entry `entry` names for Java, relative paths against
// `directory`.
std::string entryPath(const std::string& entry, const std::string& directory) {
  std::string path =
      entry.compare(0, 5, "file:") == 0 ? entry.substr(5) : entry;
  std::string decoded;
  for (size_t i = 0; i < path.size(); i++) {
    int high, low;
    // i + 2 < size requires both hex digits to exist, so a "%4" at the end stays literal. Escapes
    // are decoded in plain entries too, not only in "file:" ones.
    if (path[i] == '%' && i + 2 < path.size() &&
        (high = hexValue(path[i + 1])) >= 0 &&
        (low = hexValue(path[i + 2])) >= 0) {
      decoded += (char)(high * 16 + low);
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  if (!decoded.empty() && decoded[0] == '/') return decoded;
  return directory + "/" + decoded;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string joined(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries)
    text += (text.empty() ? "" : ", ") + entry;
  return text;
}

}  // namespace

classPathRewrite rewriteClassPath(const std::string& manifest,
                                  const std::string& application,
                                  const std::vector<std::string>& libraries,
                                  bool dropOutside) {
  classPathRewrite rewrite;
  std::optional<std::string> value =
      findManifestAttribute(manifest, "Class-Path");
  if (!value) return rewrite;
  // A jar that stat fails on is left out of the comparison, so an entry can only match a jar that
  // exists.
  std::vector<struct stat> packedFiles;
  std::vector<std::string> jars = libraries;
  jars.insert(jars.begin(), application);
  for (const std::string& jar : jars) {
    struct stat status;
    if (stat(jar.c_str(), &status) == 0) packedFiles.push_back(status);
  }
  std::string directory = directoryOf(application);
  std::string kept;
  for (const std::string& entry : words(*value)) {
    struct stat status;
    bool packed = false;
    // An entry whose path does not exist cannot match and is counted as outside.
    if (stat(entryPath(entry, directory).c_str(), &status) == 0)
      for (const struct stat& file : packedFiles)
        packed = packed || sameFile(status, file);
    if (packed) {
      rewrite.packed.push_back(entry);
      continue;
    }
    rewrite.outside.push_back(entry);
    // kept holds the remaining entries in their order and original spelling, joined by single
    // spaces.
    if (!dropOutside) kept += (kept.empty() ? "" : " ") + entry;
  }
  // The manifest is rewritten only when something is removed: a packed entry, or an outside one
  // under dropOutside.
  if (rewrite.packed.empty() && (rewrite.outside.empty() || !dropOutside))
    return rewrite;
  // When nothing is kept, no value is passed rather than an empty Class-Path string.
  rewrite.manifest = createManifestWithAttribute(
      manifest, "Class-Path",
      kept.empty() ? std::nullopt : std::optional<std::string>(kept));
  return rewrite;
}

std::vector<std::string> describeClassPathRewrite(
    const classPathRewrite& rewrite, bool dropOutside) {
  std::vector<std::string> lines;
  if (!rewrite.packed.empty())
    lines.push_back(
        "left out of the manifest's Class-Path what is packed into the "
        "program: " +
        joined(rewrite.packed));
  // With no outside entries only the packed note, if any, is given, so an unchanged manifest
  // yields no lines.
  if (rewrite.outside.empty()) return lines;
  if (dropOutside)
    lines.push_back(
        "left out of the manifest's Class-Path what is not packed "
        "(--drop-class-path): " +
        joined(rewrite.outside));
  else
    lines.push_back(
        "warning: the manifest's Class-Path names what is not packed, which "
        "the program will read from the machine it runs on (a relative name "
        "from beside the program): " +
        joined(rewrite.outside) +
        " (pack them as libraries, or leave them out with --drop-class-path)");
  return lines;
}
