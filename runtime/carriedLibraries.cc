/*
 * Writes carried libraries as "<soname> <size> <package>" lines, with "-" for an unknown package,
 * and parses such lines back, turning "-" into an empty package.
 */
#include "runtime/carriedLibraries.h"

#include "util/pathText.h"

const char kCarriedLibrariesEntry[] = "carried-libraries";

std::string formatCarriedLibraries(
    const std::vector<carriedLibrary>& libraries) {
  std::string text;
  for (const carriedLibrary& library : libraries)
    text += library.soname + " " + std::to_string(library.size) + " " +
            (library.package.empty() ? "-" : library.package) + "\n";
  return text;
}

std::vector<carriedLibrary> parseCarriedLibraries(const std::string& text) {
  std::vector<carriedLibrary> libraries;
  for (const std::string& line : textLines(text)) {
    std::vector<std::string> words = ::words(line);
    // A line is kept only when it has exactly three words and a size of 1 to 18 digits; at most 18
    // digits keeps stoull from overflowing.
    if (words.size() != 3 || words[0].empty() ||
        words[1].find_first_not_of("0123456789") != std::string::npos ||
        words[1].empty() || words[1].size() > 18)
      continue;
    carriedLibrary library;
    library.soname = words[0];
    library.size = std::stoull(words[1]);
    library.package = words[2] == "-" ? "" : words[2];
    libraries.push_back(library);
  }
  return libraries;
}
