#include "pack/directives.h"

#include <cstring>

#include "config/configFile.h"
#include "config/sourceText.h"
#include "util/pathServices.h"
#include "util/pathText.h"
#include "util/strings.h"

namespace {

// A directives file this large cannot fit the comment even without a
// byte-order mark: it is refused before it is read.
const int64_t kLargestDirectivesFile = kLargestComment + 3;

bool hasLineBreak(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos;
}

// The bytes below 0x20 and DEL: no directive holds one, but for the line
// breaks that end directives.
bool isControlByte(char c) { return (unsigned char)c < 0x20 || c == 0x7f; }

size_t findControlByte(const std::string& s, const char* allowed) {
  for (size_t i = 0; i < s.size(); i++)
    if (isControlByte(s[i]) && (s[i] == 0 || !strchr(allowed, s[i]))) return i;
  return std::string::npos;
}

// Refuses a value that would not stay one directive as it is.
void checkDirectiveValue(const std::string& value, const char* what) {
  if (hasLineBreak(value))
    throwMessage("%s '%s' holds a line break", what,
                 visibleText(value).c_str());
  if (holdsControlByte(value))
    throwMessage("%s '%s' holds a control byte", what,
                 visibleText(value).c_str());
}

}  // namespace

std::string visibleText(const std::string& text) {
  std::string shown;
  for (size_t at = 0;;) {
    size_t nul = text.find('\0', at);
    ownedString piece(createVisibleText(text.substr(at, nul - at).c_str()));
    shown += piece.get();
    if (nul == std::string::npos) return shown;
    shown += "\\x00";
    at = nul + 1;
  }
}

std::string readDirectivesFile(const char* path) {
  int64_t size = getFileSize(path);
  if (size > kLargestDirectivesFile)
    throwMessage(
        "directives file '%s' takes %lld bytes, more than the %zu that an "
        "archive comment holds",
        path, (long long)size, kLargestComment);
  ownedString content(createFileContent(path, 0, size));
  return std::string(content.get(), size);
}

std::string createCommandDirectives(const std::string& mainClass,
                                    const std::vector<std::string>& vmParams,
                                    bool startupCache) {
  std::string text;
  if (!mainClass.empty()) {
    checkDirectiveValue(mainClass, "the main class");
    text += "mainclass " + mainClass + "\n";
  }
  for (const std::string& option : vmParams) {
    if (option.empty()) throwMessage("an empty VM option was given");
    checkDirectiveValue(option, "the VM option");
    text += "vmparam " + option + "\n";
  }
  if (startupCache) text += "startupcache\n";
  return text;
}

std::string createFileDirectives(const std::string& fileText,
                                 const std::string& fileName) {
  size_t control = findControlByte(fileText, "\r\n");
  if (control != std::string::npos) {
    // Lines end as textLines ends them: CR LF, LF or CR.
    std::string before = fileText.substr(0, control);
    size_t line = textLines(before + "x").size();
    throwMessage(
        "directives file '%s', line %zu holds the control byte \\x%02X, "
        "which no directive may hold",
        fileName.c_str(), line, (unsigned char)fileText[control]);
  }
  std::string text =
      startsWith(fileText, "\xEF\xBB\xBF") ? fileText.substr(3) : fileText;
  if (text.empty() || text.back() == '\n') return text;
  return text + "\n";
}

directiveCheck::directiveCheck(const std::string& sourceName)
    : sourceName(sourceName) {}

void directiveCheck::check(const std::string& text, const std::string& origin) {
  // Line by line, so that a refusal can name its line; the reader keeps no
  // state between lines other than the launch description.
  int number = 0;
  for (const std::string& line : textLines(text)) {
    number++;
    try {
      configFile source(createStringCopy(sourceName.c_str()), &vm,
                        createStringCopy(line.c_str()));
      source.parse();
    } catch (char* message) {
      ownedString guard(message);
      throwMessage("%s, line %d: %s", origin.c_str(), number, message);
    }
  }
}

std::string directiveCheck::mainClass() const {
  const char* name = vm.getMainClass();
  return name ? name : "";
}
