/*
 * Takes paths and short texts apart by searching their characters only, never asking the file
 * system. Each function stands alone: no state is shared and no call order matters. The path
 * functions cut at the last '/'. The line and word splitters walk the text with find calls.
 * compareDottedNumbers parses digit runs one component at a time.
 */
#include "util/pathText.h"

#include <cctype>

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A slash at position 0 means the file is in the root, so "/" is returned rather than an empty
  // directory.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  // A trailing slash gives an empty base name: "a/b/" yields "".
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ancestorOf(const std::string& path, int levels) {
  std::string result = path;
  for (int i = 0; i < levels; i++) {
    size_t slash = result.rfind('/');
    // Running out of slashes before `levels` cuts means the path has too few components; for "/c"
    // the first cut leaves "" and the second finds no slash.
    if (slash == std::string::npos) return "";
    result.erase(slash);
  }
  return result;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool holdsControlByte(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

std::vector<std::string> words(const std::string& text) {
  const char* const kBlanks = " \t\r\n\f";
  std::vector<std::string> result;
  size_t at = 0;
  // When the last word runs to the end, `end` is npos, substr takes the rest, and the next search
  // from npos ends the loop.
  while ((at = text.find_first_not_of(kBlanks, at)) != std::string::npos) {
    size_t end = text.find_first_of(kBlanks, at);
    result.push_back(text.substr(at, end - at));
    at = end;
  }
  return result;
}

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    // CR LF is taken as one terminator, and any other terminator or the text's end advances by
    // one; at the end this leaves `at` past the text, so no empty trailing line follows.
    at = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
  }
  return lines;
}

std::string trimmed(const std::string& text, const char* blanks) {
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

int compareDottedNumbers(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    unsigned long x = 0, y = 0;
    for (; i < a.size() && isdigit((unsigned char)a[i]); ++i)
      x = x * 10 + (unsigned long)(a[i] - '0');
    for (; j < b.size() && isdigit((unsigned char)b[j]); ++j)
      y = y * 10 + (unsigned long)(b[j] - '0');
    // For "2.9" against "2.17" the first components are 2 and 2, then 9 and 17, so -1 is returned;
    // a string that runs out keeps yielding 0, which makes "2.17" equal "2.17.0".
    if (x != y) return x < y ? -1 : 1;
    // Past the component's separator, or past whatever ended it.
    i = a.find('.', i);
    i = i == std::string::npos ? a.size() : i + 1;
    j = b.find('.', j);
    j = j == std::string::npos ? b.size() : j + 1;
  }
  return 0;
}
