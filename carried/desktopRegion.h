// What a packed program carries for the desktop (its id, name, icons, the
// file types it opens): a small region of its own after the launcher image
// and the carried runtime, if any, before the application's archive. Like
// the runtime's region it is no ZIP entry, so neither the class path nor a
// resource lookup sees it. Layout, numbers little-endian:
//
//   header (32 bytes)
//     0  magic "\x89DESKTOP"       8  format version (1)
//    12  region length            16  CRC-32 of the records
//    20  reserved (0)             28  CRC-32 of the header's bytes 0-27
//   records, each: kind (1), length (4), bytes; the kinds are those of
//     desktopRecordKind below. A file type's bytes are its MIME type, its
//     description and its patterns, each ended by a NUL byte.
//
// launcher-pack checks what goes in (desktop/desktopApp.h); readers check
// again what they act on.
#ifndef LAUNCHER_CARRIED_DESKTOPREGION_H
#define LAUNCHER_CARRIED_DESKTOPREGION_H

#include <cstdint>
#include <string>
#include <vector>

namespace desktopFormat {
const size_t kHeaderLength = 32;
const uint32_t kFormatVersion = 1;
// More than any set of icons that a desktop shows.
const uint32_t kLargestRegion = 16u << 20;
extern const char kMagic[8];
}  // namespace desktopFormat

struct desktopFileType {
  std::string mimeType;               // "application/x-notes"
  std::vector<std::string> patterns;  // "*.notes"
  std::string description;            // "" when none was given
};

struct desktopIcon {
  uint32_t size = 0;  // its side in pixels; 0 for a scalable (SVG) icon
  std::string bytes;  // the PNG or SVG file
};

struct carriedDesktop {
  std::string appId;  // "" when the program carries none
  std::string appName;
  std::string comment;
  std::string categories;  // "Office;Viewer;" as given, ";" after each
  bool terminal = false;
  std::vector<desktopFileType> fileTypes;
  std::vector<desktopIcon> icons;
};

// The region's bytes for `desktop` (whose icons' sizes are already known:
// 0 marks the SVG).
std::string createDesktopRegion(const carriedDesktop& desktop);

// Reads the region whose `length` bytes are at `bytes` into `desktop`.
// Returns "" when it is whole, else what is damaged.
std::string parseDesktopRegion(const unsigned char* bytes, size_t length,
                               carriedDesktop* desktop);

// The one reader of the desktop region that the program file at `path`
// carries: after the launcher image and the carried runtime's region.
// False when the file carries none; true with `desktop` filled when it
// does. Throws "The desktop data inside '%s' is damaged: <what>", and as
// readCarriedRuntime does when the file cannot be opened or read.
bool readCarriedDesktop(const char* path, carriedDesktop* desktop);

// The application id that the file at `path` carries; "" when it carries
// none. Throws as readCarriedDesktop does.
std::string readCarriedAppId(const char* path);

#endif
