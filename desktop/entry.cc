/*
 * Builds the two texts that put a program on the desktop from its carriedDesktop: a desktop entry
 * and a shared-mime-info package. createDesktopEntry quotes the program path with
 * quoteExecArgument, then passes each free-text value through escapeEntryValue, so the Exec value
 * is escaped twice in that order. createMimePackage passes every attribute and element text
 * through xmlText.
 */
#include "desktop/entry.h"

#include <cstring>

#include "util/pathText.h"
#include "util/strings.h"

namespace {

// Any one of these characters makes quoteExecArgument wrap the whole argument in double quotes.
const char* const kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";

// `text` with "&", "<", ">" and '"' as XML writes them.
std::string xmlText(const std::string& text) {
  std::string escaped;
  // Quotes are escaped too, so the result fits inside the double-quoted attributes
  // createMimePackage writes.
  for (char c : text) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else if (c == '"')
      escaped += "&quot;";
    else
      escaped += c;
  }
  return escaped;
}

}  // namespace

std::string quoteExecArgument(const std::string& argument) {
  // Quoting is decided once for the whole argument: "/opt/a;b" becomes "\"/opt/a;b\"", with
  // nothing escaped inside.
  bool quoted = argument.find_first_of(kReservedInExec) != std::string::npos;
  std::string text = quoted ? "\"" : "";
  for (char c : argument) {
    if (quoted && strchr("\"`$\\", c)) text += '\\';
    // "%" starts a field code in an Exec value, so it is doubled whether or not the argument is
    // quoted: "/opt/50%/notes" gives "/opt/50%%/notes".
    if (c == '%') text += '%';
    text += c;
  }
  return quoted ? text + "\"" : text;
}

std::string escapeEntryValue(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string toolkitWindowClass(const std::string& mainClass) {
  std::string name = mainClass;
  for (char& c : name)
    if (c == '.' || c == '/') c = '-';
  return name;
}

std::string createDesktopEntry(const carriedDesktop& desktop,
                               const entryProgram& program) {
  // The path is checked before any text is built, so a line break can never start a key of its
  // own.
  if (holdsControlByte(program.path))
    throwMessage(
        "The program's path holds a control byte, which no desktop entry "
        "can carry: move it to a plainer path");
  std::string exec = quoteExecArgument(program.path);
  if (program.forwards) exec += " +OPEN";
  // %F hands the launched program the chosen files; "+OPEN" precedes it when the program forwards
  // them.
  exec += " %F";
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" +
          escapeEntryValue(desktop.appName.empty() ? desktop.appId
                                                   : desktop.appName) +
          "\n";
  if (!desktop.comment.empty())
    text += "Comment=" + escapeEntryValue(desktop.comment) + "\n";
  text += "Exec=" + escapeEntryValue(exec) + "\n";
  text += "TryExec=" + escapeEntryValue(program.path) + "\n";
  // The icon is named by the id alone, and installDesktop stores the icon files under that name.
  if (!desktop.icons.empty()) text += "Icon=" + desktop.appId + "\n";
  text += desktop.terminal ? "Terminal=true\n" : "Terminal=false\n";
  if (!desktop.categories.empty())
    text += "Categories=" + desktop.categories + "\n";
  if (!desktop.fileTypes.empty()) {
    text += "MimeType=";
    for (const desktopFileType& type : desktop.fileTypes)
      text += type.mimeType + ";";
    text += "\n";
  }
  // A terminal program gets no StartupWMClass even when its main class is known.
  if (!desktop.terminal && !program.mainClass.empty())
    text += "StartupWMClass=" +
            escapeEntryValue(toolkitWindowClass(program.mainClass)) + "\n";
  return text;
}

std::string createMimePackage(const carriedDesktop& desktop) {
  if (desktop.fileTypes.empty()) return "";
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info "
      "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const desktopFileType& type : desktop.fileTypes) {
    text += "  <mime-type type=\"" + xmlText(type.mimeType) + "\">\n";
    text +=
        "    <comment>" +
        xmlText(type.description.empty() ? type.mimeType : type.description) +
        "</comment>\n";
    for (const std::string& pattern : type.patterns)
      text += "    <glob pattern=\"" + xmlText(pattern) + "\"/>\n";
    text += "  </mime-type>\n";
  }
  return text + "</mime-info>\n";
}
