/*
 * Pure helpers that turn text printed by jdeps, "jar --describe-module" and a JDK's release file
 * into module lists, and pick jlink's extra modules and options from the feature release and the
 * locales setting. None of them runs a tool: the caller passes in the output and merges the lists
 * with unionOfModules, which sorts them and drops duplicates.
 */
#include "pack/moduleChoice.h"

#include <cctype>
#include <sstream>

#include "runtime/javaRuntimeVersion.h"
#include "util/pathText.h"
#include "util/strings.h"

const char* const kDefaultLocales =
    "en,de,fr,es,it,pt,nl,sv,da,nb,fi,pl,cs,ru,uk,tr,ja,zh,ko";

namespace {

// Letters, digits, '.', '_' and '$'. These are used both for module list lines and for the name
// after "jrt:/".
bool isNameCharacter(char c) {
  return isalnum((unsigned char)c) || c == '.' || c == '_' || c == '$';
}

// True for a line of module names joined by commas: "java.base,java.sql".
bool isModuleListLine(const std::string& line) {
  // A list must start with a lower-case letter, which rejects "Warning:", "Error:" and "Exception"
  // lines. A comma may not lead, repeat or end the line. A trimmed stack-trace line "at
  // java.base/..." starts with 'a' but fails on its space.
  if (line.empty() || !islower((unsigned char)line[0])) return false;
  bool afterComma = false;
  for (char c : line) {
    if (c == ',') {
      if (afterComma) return false;
      afterComma = true;
    } else if (isNameCharacter(c)) {
      afterComma = false;
    } else {
      return false;
    }
  }
  return !afterComma;
}

}  // namespace

std::vector<std::string> splitModuleList(const std::string& text) {
  std::vector<std::string> modules;
  std::stringstream in(text);
  std::string name;
  // Splits on commas only. Blanks and CR or LF around each name are trimmed and empty pieces are
  // dropped, so " java.sql,, java.base " gives two names in input order.
  while (std::getline(in, name, ',')) {
    name = trimmed(name, " \t\r\n");
    if (!name.empty()) modules.push_back(name);
  }
  return modules;
}

jdepsReport parseJdepsOutput(const std::string& out) {
  jdepsReport report;
  std::set<std::string> split;
  for (const std::string& raw : textLines(out)) {
    std::string line = trimmed(raw, " \t");
    // A later matching line replaces an earlier one, so the last list line wins.
    if (isModuleListLine(line)) {
      report.found = true;
      report.modules = splitModuleList(line);
      continue;
    }
    // Every "jrt:/" on a line is read. The name runs over name characters and loses trailing dots,
    // so "jrt:/java.xml." gives java.xml. The set sorts the names and keeps two warnings for
    // java.xml as one entry.
    for (size_t at = line.find("jrt:/"); at != std::string::npos;
         at = line.find("jrt:/", at + 5)) {
      size_t end = at + 5;
      while (end < line.size() && isNameCharacter(line[end])) end++;
      std::string module = line.substr(at + 5, end - at - 5);
      while (!module.empty() && module.back() == '.') module.pop_back();
      if (!module.empty()) split.insert(module);
    }
  }
  report.splitModules.assign(split.begin(), split.end());
  return report;
}

std::vector<std::string> parseRequiredModules(
    const std::string& out, const std::set<std::string>& available) {
  std::vector<std::string> modules;
  for (const std::string& line : textLines(out)) {
    std::stringstream words(line);
    std::string keyword, name, modifier;
    // The word after "requires" is taken as the name and later words as modifiers. "requires
    // static java.compiler" therefore reads "static" as the name, which is not in `available`, so
    // that line adds nothing.
    words >> keyword >> name;
    if (keyword != "requires" || name.empty()) continue;
    bool isStatic = false;
    while (words >> modifier)
      if (modifier == "static") isStatic = true;
    if (!isStatic && available.count(name)) modules.push_back(name);
  }
  return modules;
}

std::set<std::string> parseReleaseModules(const std::string& release) {
  // The MODULES value is split on blanks, and duplicates collapse in the set.
  std::vector<std::string> names = words(releaseValue(release, "MODULES"));
  return std::set<std::string>(names.begin(), names.end());
}

std::vector<std::string> defaultExtraModules(
    int version, const std::set<std::string>& available,
    const std::string& locales) {
  std::vector<std::string> wanted;
  // Only "none" drops locale data; "" and "all" keep it.
  if (locales != "none") wanted.push_back("jdk.localedata");
  wanted.push_back("jdk.zipfs");
  wanted.push_back("jdk.unsupported");
  if (version < 22) wanted.push_back("jdk.crypto.ec");
  std::vector<std::string> extras;
  // The result keeps the fixed order of `wanted`, not sorted, minus what the JDK lacks.
  for (const std::string& module : wanted)
    if (available.count(module)) extras.push_back(module);
  return extras;
}

void checkLocales(const std::string& locales) {
  if (locales == "all" || locales == "none") return;
  // Rejects an empty value and a leading, trailing or doubled comma. Each character must also be
  // alphanumeric, '-', ',' or '*', so "zh-*" passes and "de fr" fails on its space.
  bool good = !locales.empty() && locales.front() != ',' &&
              locales.back() != ',' && locales.find(",,") == std::string::npos;
  for (char c : locales)
    if (!isalnum((unsigned char)c) && c != '-' && c != ',' && c != '*')
      good = false;
  if (!good)
    throwMessage(
        "--locales takes 'all', 'none' or language tags joined by "
        "commas (such as en,de,fr), not '%s'",
        locales.c_str());
}

std::vector<std::string> jlinkOptions(int version, const std::string& locales,
                                      bool withLocaleData) {
  std::vector<std::string> options = {"--strip-debug", "--no-man-pages",
                                      "--no-header-files"};
  options.push_back(version >= 21 ? "--compress=zip-0" : "--compress=1");
  // With "all" no --include-locales is passed, so jlink keeps every locale. An empty value becomes
  // kDefaultLocales.
  if (withLocaleData && locales != "all" && locales != "none")
    options.push_back(std::string("--include-locales=") +
                      (locales.empty() ? kDefaultLocales : locales));
  return options;
}

std::vector<std::string> unionOfModules(
    const std::vector<std::vector<std::string>>& lists) {
  // The set sorts and removes duplicates: {jdk.zipfs, java.base} and {java.sql, java.base} give
  // java.base, java.sql, jdk.zipfs.
  std::set<std::string> all;
  for (const std::vector<std::string>& list : lists)
    all.insert(list.begin(), list.end());
  return std::vector<std::string>(all.begin(), all.end());
}
