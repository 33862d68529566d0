// What a program is on the desktop, as launcher-pack's options give it and
// before it is carried (carried/desktopRegion.h): each part checked, so
// that a bad one is refused at packing, naming it, instead of making an
// entry that menus ignore.
#ifndef LAUNCHER_DESKTOP_DESCRIPTION_H
#define LAUNCHER_DESKTOP_DESCRIPTION_H

#include <string>
#include <vector>

#include "carried/desktopRegion.h"

// The options that describe a program on the desktop; appId "" for none.
struct desktopRequest {
  std::string appId, appName, comment, categories;
  std::vector<std::string> iconFiles;
  std::vector<std::string> fileTypes;  // MIME=PATTERN[,PATTERN...][:TEXT]
  bool terminal = false;
};

// True when `id` is an application id in reverse-DNS form: at least two
// parts joined by ".", each non-empty, of ASCII letters, digits, "_" and
// "-", not starting with a digit; 255 bytes at most. Such an id is a safe
// file name as it is.
bool isApplicationId(const std::string& id);

// A file type from "MIME=PATTERN[,PATTERN...][:DESCRIPTION]". Throws naming
// the value when the MIME type is not "type/subtype" of letters, digits
// and "+-.", a pattern is empty or holds "/" or a control byte, or the
// description holds a control byte.
desktopFileType parseFileType(const std::string& value);

// The icon in the file `path`: a PNG (its side read from its header:
// square, 16 to 512 pixels) or an SVG (a name ending ".svg" and an "<svg"
// near its start). Throws naming the file when it cannot be read or is
// neither.
desktopIcon readIconFile(const std::string& path);

// Checks `request` whole and returns what the program will carry; an
// appId "" (no --app-id) when the request holds nothing. Throws one line
// naming the first fault: another option without --app-id, a bad id, a
// name or comment with a control byte, unknown categories, a bad icon or
// file type, two PNG icons of one size or two SVGs, and no icon of 48
// pixels or more (or SVG) for a program that is not run in a terminal.
carriedDesktop checkDesktopRequest(const desktopRequest& request);

#endif
