/*
 * Builds the text of a systemd unit that runs a program path. The description has each "%" doubled
 * so no specifier expands, ExecStart gets the path quoted, and the wanted target depends on
 * whether the unit is for the system or a user.
 */
#include "desktop/serviceUnit.h"

#include "util/pathText.h"
#include "util/strings.h"

namespace {

// `text` in double quotes as systemd reads a command line: "\" and '"'
// escaped by a backslash, "%" (specifiers) and "$" (variables) doubled.
std::string quoteForSystemd(const std::string& text) {
  std::string quoted = "\"";
  // Each character is copied after its escape, e.g. a"%b becomes "a\"%%b": the quote gets a
  // backslash, the percent sign is doubled, and the whole is wrapped in quotes.
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    if (c == '%' || c == '$') quoted += c;
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string createServiceUnit(const std::string& path,
                              const std::string& description, bool system) {
  // A line break in the path would end the ExecStart line early; the check runs before any text is
  // built.
  if (holdsControlByte(path))
    throwMessage(
        "The program's path holds a control byte, which a unit cannot "
        "carry: move it to a plainer path");
  std::string shownDescription;
  for (char c : description) {
    if (c == '%') shownDescription += '%';
    shownDescription += c;
  }
  return "[Unit]\n"
         "Description=" +
         shownDescription +
         "\n"
         "\n"
         "[Service]\n"
         "Type=exec\n"
         "ExecStart=" +
         quoteForSystemd(path) +
         "\n"
         "# Java ends with 143 when SIGTERM stops it: a stop, no failure.\n"
         "SuccessExitStatus=143\n"
         "Restart=on-failure\n"
         "\n"
         "[Install]\n"
         "WantedBy=" +
         (system ? "multi-user.target" : "default.target") + "\n";
}
