/*
 * Checks the desktop options given at packing and turns them into the carriedDesktop a program
 * carries. checkDesktopRequest is the entry point. It validates the id with isApplicationId and
 * checks the name and the comment for control bytes. Categories go through checkCategories, each
 * file type through parseFileType and each icon through readIconFile. It then requires a
 * menu-sized icon unless the program runs in a terminal. Every refusal throws a one-line message
 * in which user text passes through shown, so stray bytes stay visible.
 */
#include "desktop/description.h"

#include "config/sourceText.h"
#include "desktop/categories.h"
#include "util/pathText.h"
#include "util/pngSize.h"
#include "util/posixFile.h"
#include "util/strings.h"

namespace {

// Ids longer than 255 bytes are refused, icon sides outside 16..512 are refused, and 48 is the
// smallest PNG side that counts as a menu icon.
const size_t kLongestId = 255;
const uint32_t kSmallestIcon = 16, kLargestIcon = 512, kMenuIcon = 48;
// More than any icon needs; a larger file is no icon.
const size_t kLargestIconFile = 4u << 20;

// `text` as a one-line message shows it (no argument holds a NUL byte).
std::string shown(const std::string& text) {
  // createVisibleText gives a C string, and building the returned std::string from it lets callers
  // pass .c_str() straight to throwMessage.
  ownedString visible(createVisibleText(text.c_str()));
  return visible.get();
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True for "type/subtype" of letters, digits and "+-._".
bool isMimeType(const std::string& type) {
  // The slash must exist, be neither first nor last, and be the only one, so "/b", "a/" and
  // "a/b/c" all fail here.
  size_t slash = type.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == type.size() ||
      type.find('/', slash + 1) != std::string::npos)
    return false;
  // Every byte, the slash included, must come from the allowed set; "_" is accepted as well as
  // "+-.".
  for (char c : type)
    if (!isLetter(c) && !isDigit(c) && c != '/' && c != '+' && c != '-' &&
        c != '.' && c != '_')
      return false;
  return true;
}

}  // namespace

bool isApplicationId(const std::string& id) {
  if (id.empty() || id.size() > kLongestId) return false;
  int parts = 0;
  size_t at = 0;
  // Walks the dot-separated parts, and `<=` lets a trailing dot yield one last empty part, so
  // "com.x." fails on end == at. Trace for "a.b": part "a" spans 0..1, then at=2 and part "b" ends
  // at 3, then at=4 ends the loop with parts=2.
  while (at <= id.size()) {
    size_t end = id.find('.', at);
    if (end == std::string::npos) end = id.size();
    // An empty part (from a leading, doubled or trailing dot) or a part starting with a digit
    // refuses the id. end == at is tested first, so id[at] is read only for a non-empty part.
    if (end == at || isDigit(id[at])) return false;
    for (size_t i = at; i < end; i++)
      if (!isLetter(id[i]) && !isDigit(id[i]) && id[i] != '_' && id[i] != '-')
        return false;
    parts++;
    at = end + 1;
  }
  // A single part such as "Notes" is no reverse-DNS name.
  return parts >= 2;
}

desktopFileType parseFileType(const std::string& value) {
  desktopFileType type;
  // Only the first "=" splits the value; any later "=" stays in the pattern text.
  size_t equals = value.find('=');
  if (equals == std::string::npos)
    throwMessage(
        "--file-type '%s' is not MIME=PATTERN[,PATTERN...][:DESCRIPTION]",
        shown(value).c_str());
  type.mimeType = value.substr(0, equals);
  if (!isMimeType(type.mimeType))
    throwMessage(
        "--file-type '%s': '%s' is no MIME type of the form type/subtype",
        shown(value).c_str(), shown(type.mimeType).c_str());
  std::string rest = value.substr(equals + 1);
  // Only the first colon ends the patterns, so the description may hold colons: "x/y=*.a:Notes: a
  // doc" gives the description "Notes: a doc".
  size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    type.description = rest.substr(colon + 1);
    rest.resize(colon);
  }
  if (holdsControlByte(type.description))
    throwMessage("--file-type '%s': the description holds a control byte",
                 shown(value).c_str());
  // Splits on commas with the same `<=` walk as isApplicationId. A leading, doubled or trailing
  // comma, or no pattern at all as in "a/b=:text", yields an empty pattern and throws.
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = rest.find(',', at);
    if (end == std::string::npos) end = rest.size();
    std::string pattern = rest.substr(at, end - at);
    if (pattern.empty() || pattern.find('/') != std::string::npos ||
        holdsControlByte(pattern) ||
        pattern.find_first_of("<>&\"") != std::string::npos)
      throwMessage(
          "--file-type '%s': the pattern '%s' is empty or holds \"/\", a "
          "control byte or one of <>&\"",
          shown(value).c_str(), shown(pattern).c_str());
    type.patterns.push_back(pattern);
    at = end + 1;
  }
  return type;
}

desktopIcon readIconFile(const std::string& path) {
  std::string bytes;
  if (!readWholeFile(path, &bytes))
    throwMessage("--icon '%s' cannot be read", path.c_str());
  // 4 << 20 is 4194304 bytes, the 4 MiB the message names.
  if (bytes.size() > kLargestIconFile)
    throwMessage("--icon '%s' is larger than an icon can be (4 MiB)",
                 path.c_str());
  desktopIcon icon;
  icon.bytes = bytes;
  uint32_t width, height;
  // A PNG is recognised by its content whatever the file is named, and its width becomes
  // icon.size.
  if (readPngSize(bytes, &width, &height)) {
    if (width != height || width < kSmallestIcon || width > kLargestIcon)
      throwMessage(
          "--icon '%s' is %ux%u pixels: an icon is square, 16 to 512 pixels",
          path.c_str(), width, height);
    icon.size = width;
    return icon;
  }
  // An SVG needs both the ".svg" name and "<svg" within its first 4096 bytes. icon.size keeps its
  // default here, read back as 0 in the tests, and checkDesktopRequest takes 0 to mean scalable.
  if (endsWith(path, ".svg") &&
      bytes.substr(0, 4096).find("<svg") != std::string::npos)
    return icon;
  throwMessage("--icon '%s' is neither a PNG image nor an SVG file",
               path.c_str());
}

carriedDesktop checkDesktopRequest(const desktopRequest& request) {
  carriedDesktop desktop;
  // Without an id every other option is refused. With no options at all an empty carriedDesktop
  // (appId "") comes back, meaning nothing is carried.
  if (request.appId.empty()) {
    if (!request.appName.empty() || !request.comment.empty() ||
        !request.categories.empty() || !request.iconFiles.empty() ||
        !request.fileTypes.empty() || request.terminal)
      throwMessage(
          "--app-name, --comment, --categories, --icon, --file-type and "
          "--terminal need --app-id");
    return desktop;
  }
  if (!isApplicationId(request.appId))
    throwMessage(
        "--app-id '%s' is no application id: give a reverse-DNS name such "
        "as com.example.Notes (letters, digits, \"_\" and \"-\", at least two "
        "parts joined by \".\", none starting with a digit)",
        shown(request.appId).c_str());
  desktop.appId = request.appId;
  // Checks the name and the comment in one loop, and the message quotes whichever of the two
  // failed.
  for (const std::string* text : {&request.appName, &request.comment})
    if (holdsControlByte(*text))
      throwMessage(
          "--app-name and --comment take one line without control "
          "bytes, not '%s'",
          shown(*text).c_str());
  desktop.appName = request.appName;
  desktop.comment = request.comment;
  if (!request.categories.empty())
    desktop.categories = checkCategories(request.categories);
  desktop.terminal = request.terminal;
  // File types are parsed before any icon is read, so a bad file type is reported ahead of an icon
  // fault.
  for (const std::string& value : request.fileTypes)
    desktop.fileTypes.push_back(parseFileType(value));
  bool menuIcon = false;
  for (const std::string& path : request.iconFiles) {
    desktopIcon icon = readIconFile(path);
    // Sizes must differ: two PNGs of one side collide, and so do two SVGs, since both have size 0.
    for (const desktopIcon& earlier : desktop.icons)
      if (earlier.size == icon.size)
        throwMessage("--icon '%s': another icon is of the same size",
                     path.c_str());
    // An SVG (size 0) or a PNG of 48 pixels or more serves the menu; a 16-pixel PNG alone does
    // not.
    menuIcon = menuIcon || icon.size == 0 || icon.size >= kMenuIcon;
    desktop.icons.push_back(icon);
  }
  // A terminal program may carry no icon at all.
  if (!menuIcon && !request.terminal)
    throwMessage(
        "--app-id '%s' needs an --icon of 48 pixels or more, or an SVG one "
        "(or --terminal for a command-line program)",
        request.appId.c_str());
  return desktop;
}
