#include "archive/manifest.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "util/pathText.h"

namespace {

// Java reads each manifest line, its line break included, into 512 bytes.
const size_t kLongestLine = 512;
const size_t kLongestName = 70;

// One line of a manifest: where its text begins, how long it is, and how
// long its line break is (0 for a last line without one).
struct manifestLine {
  size_t start, length, terminator;
};

std::vector<manifestLine> splitManifestLines(const std::string& text) {
  std::vector<manifestLine> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back({at, text.size() - at, 0});
      break;
    }
    size_t terminator = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({at, end - at, terminator});
    at = end + terminator;
  }
  return lines;
}

// What java.util.jar.Attributes.Name accepts.
bool isAttributeName(const std::string& name) {
  if (name.empty() || name.size() > kLongestName) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
          (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

// True when `text` holds `pattern` (lower case) regardless of ASCII letter
// case; NUL bytes in `text` are bytes like any other.
bool holdsIgnoringCase(const std::string& text, const std::string& pattern) {
  for (size_t at = 0; at + pattern.size() <= text.size(); at++) {
    size_t i = 0;
    while (i < pattern.size() && (text[at + i] == pattern[i] ||
                                  (text[at + i] >= 'A' && text[at + i] <= 'Z' &&
                                   text[at + i] - 'A' + 'a' == pattern[i])))
      i++;
    if (i == pattern.size()) return true;
  }
  return false;
}

// Reads a manifest line by line in the order Java does, stopping at the
// first line Java refuses. Java takes an attribute in only once it has seen
// that the next line does not continue it, so its name is checked then.
class manifestReader {
 public:
  explicit manifestReader(const std::string& text) : text(text) {}

  javaManifest read() {
    for (const manifestLine& line : splitManifestLines(text)) {
      number++;
      if (line.terminator == 0) {
        readLastLine(line);
        break;
      }
      readLine(line);
      if (!result.problem.empty()) return std::move(result);
    }
    if (result.problem.empty()) takeAttribute();
    return std::move(result);
  }

 private:
  enum class place { mainSection, betweenSections, sectionName, section };

  // Java reads a line without a line break only when it fills the 512
  // bytes, and then refuses it as too long; a shorter one it drops, with
  // the attribute that it continues.
  void readLastLine(const manifestLine& line) {
    bool continues = text[line.start] == ' ';
    if (!(continues && pending)) takeAttribute();
    if (!result.problem.empty()) return;
    if (line.length >= kLongestLine) {
      fail("is " + std::to_string(line.length) +
           " bytes long and lacks a line break: Java reads at most " +
           std::to_string(kLongestLine) + " bytes, line break included");
      return;
    }
    pending = false;
    result.problem = "line " + std::to_string(number) +
                     " does not end in a line break, so Java ignores it";
  }

  void readLine(const manifestLine& line) {
    std::string content = text.substr(line.start, line.length);
    bool continues = !content.empty() && content[0] == ' ';
    if (!(continues && pending)) takeAttribute();
    if (!result.problem.empty()) return;
    // Java also reads 511 bytes and CR LF, as the line and an empty one
    // (unless the CR ends its buffer), which may end the section early:
    // such lines are refused too.
    if (line.length + line.terminator > kLongestLine) {
      fail("is " + std::to_string(line.length + line.terminator) +
           " bytes long with its line break, more than the " +
           std::to_string(kLongestLine) + " that Java reads");
      return;
    }
    if (at == place::betweenSections) {
      if (content.empty()) return;
      if (content.size() < 6 || strncasecmp(content.c_str(), "name: ", 6) != 0)
        fail(
            "begins a section without \"Name: \" after an empty line ended "
            "the main section");
      else
        at = place::sectionName;
      return;
    }
    if (at == place::sectionName) {
      if (continues) return;  // the section's name goes on
      at = place::section;
      continuable = false;
    }
    readHeaderLine(content);
  }

  // A line of a section's headers: a header, its continuation or the empty
  // line that ends the section.
  void readHeaderLine(const std::string& content) {
    if (content.empty()) {
      at = place::betweenSections;
      return;
    }
    if (content[0] == ' ') {
      if (!continuable)
        fail(
            "begins with a space, which continues an attribute, but no "
            "attribute comes before it");
      else
        pendingValue += content.substr(1);
      return;
    }
    size_t colon = content.find(':');
    if (colon == std::string::npos || colon + 1 >= content.size() ||
        content[colon + 1] != ' ') {
      fail("is no \"Name: value\" header (a name, a colon and a space)");
      return;
    }
    pending = continuable = true;
    pendingName = content.substr(0, colon);
    pendingValue = content.substr(colon + 2);
    pendingLine = number;
  }

  // The attribute read last, now that no line continues it.
  void takeAttribute() {
    if (!pending) return;
    pending = false;
    if (!isAttributeName(pendingName)) {
      number = pendingLine;
      fail("names the attribute '" + pendingName +
           "', but names are 1 to 70 letters, digits, '-' or '_'");
      return;
    }
    if (at == place::mainSection)
      result.mainAttributes.emplace_back(pendingName, pendingValue);
  }

  void fail(const std::string& reason) {
    result.problem = "line " + std::to_string(number) + " " + reason;
    result.mainSectionFails = at == place::mainSection;
  }

  const std::string& text;
  javaManifest result;
  place at = place::mainSection;
  size_t number = 0;         // of the line being read
  bool continuable = false;  // a header of this section came before
  bool pending = false;      // an attribute waits for its last line
  std::string pendingName, pendingValue;
  size_t pendingLine = 0;
};

}  // namespace

javaManifest readJavaManifest(const std::string& manifest) {
  return manifestReader(manifest).read();
}

std::optional<std::string> findManifestAttribute(const std::string& manifest,
                                                 const std::string& name) {
  std::optional<std::string> value;
  for (const auto& [attribute, text] :
       readJavaManifest(manifest).mainAttributes)
    if (strcasecmp(attribute.c_str(), name.c_str()) == 0)
      value = trimmed(text, " \t");
  return value;
}

bool isMultiRelease(const std::string& manifest) {
  // Java looks for the text before it reads the main section.
  if (!holdsIgnoringCase(manifest, "multi-release: true")) return false;
  javaManifest read = readJavaManifest(manifest);
  if (read.mainSectionFails) return false;
  std::string value;
  for (const auto& [attribute, text] : read.mainAttributes)
    if (strcasecmp(attribute.c_str(), "Multi-Release") == 0) value = text;
  return value.size() == 4 && strncasecmp(value.c_str(), "true", 4) == 0;
}

std::string createManifestWithAttribute(
    const std::string& manifest, const std::string& name,
    const std::optional<std::string>& value) {
  size_t firstBreak = manifest.find_first_of("\r\n");
  std::string terminator = "\r\n";
  if (firstBreak != std::string::npos)
    terminator = manifest.compare(firstBreak, 2, "\r\n") == 0
                     ? "\r\n"
                     : manifest.substr(firstBreak, 1);
  // The new attribute's lines: at most 72 bytes each, as Java writes them;
  // Java joins the bytes of continuation lines before it decodes them.
  std::string lines;
  if (value) {
    std::string header = name + ": " + *value;
    size_t taken = std::min(header.size(), (size_t)72);
    lines = header.substr(0, taken) + terminator;
    for (; taken < header.size(); taken += 71)
      lines += " " + header.substr(taken, 71) + terminator;
  }

  // Physical lines of the main section; an attribute spans the lines that
  // continue it. Every attribute of the name is cut out; the new one
  // takes the place of the first.
  std::string kept;
  size_t at = 0, placed = std::string::npos;
  bool inFound = false;
  while (at < manifest.size()) {
    size_t end = manifest.find_first_of("\r\n", at);
    size_t next = end == std::string::npos                ? manifest.size()
                  : manifest.compare(end, 2, "\r\n") == 0 ? end + 2
                                                          : end + 1;
    if (end == at) break;  // the empty line that ends the main section
    if (manifest[at] != ' ' || !inFound) {
      inFound =
          strncasecmp(manifest.c_str() + at, name.c_str(), name.size()) == 0 &&
          manifest.compare(at + name.size(), 1, ":") == 0;
      if (inFound && placed == std::string::npos) placed = kept.size();
    }
    if (!inFound) {
      kept += manifest.substr(at, next - at);
      // A final line without terminator gets one, so that Java reads it.
      if (end == std::string::npos) kept += terminator;
    }
    at = next;
  }
  if (placed == std::string::npos) placed = kept.size();
  return kept.insert(placed, lines) + manifest.substr(at);
}

std::string createMultiReleaseManifest(const std::string& manifest) {
  return createManifestWithAttribute(manifest, "Multi-Release", "true");
}
