#include "pack/show.h"

#include <algorithm>
#include <string>
#include <vector>

#include "archive/mappedFile.h"
#include "archive/zipComment.h"
#include "archive/zipFormat.h"
#include "archive/zipReader.h"
#include "carried/desktopRegion.h"
#include "carried/runtimeImage.h"
#include "carried/runtimeRegion.h"
#include "carried/systemNeeds.h"
#include "pack/packedRuntime.h"
#include "pack/systemFloor.h"
#include "pack/systemLibraries.h"
#include "util/pathServices.h"
#include "util/strings.h"

namespace {

// The lines about the runtime that the file at `path` carries: "# carries
// a Java runtime: Java 17.0.15, 8 modules (...), ...", ended by a line
// feed; "" when it carries none.
std::string createRuntimeShowText(const std::string& path) {
  runtimeRegion region;
  if (!readCarriedRuntime(path.c_str(), &region)) return "";
  mappedFile file(path);
  if (!file.holds(region.start, region.length))
    throwMessage("the Java runtime inside '%s' is cut short", path.c_str());
  const unsigned char* bytes = file.data() + region.start;
  checkedRegion checked = checkRuntimeRegion(
      bytes, region.length, "the runtime inside '" + path + "'");
  std::string text =
      "# carries a Java runtime: " + describeRuntimeRegion(bytes, checked) +
      "\n";
  std::vector<carriedLibrary> libraries = parseCarriedLibraries(
      readRegionFile(bytes, checked, kCarriedLibrariesEntry));
  for (const carriedLibrary& library : libraries) {
    std::string legal =
        std::string(kCarriedLegalDirectory) + "/" + library.package;
    bool licence = std::any_of(
        checked.entries.begin(), checked.entries.end(),
        [&](const runtimeEntry& entry) { return entry.name == legal; });
    text += "# carries a system library: " +
            describeCarriedLibrary(library, licence) + "\n";
  }
  return text;
}

// The lines about what the file at `path` carries for the desktop, each
// starting "# desktop ", ended by a line feed; "" when it carries nothing.
std::string createDesktopShowText(const std::string& path) {
  carriedDesktop desktop;
  if (!readCarriedDesktop(path.c_str(), &desktop)) return "";
  std::string text = "# desktop app-id: " + desktop.appId + "\n";
  if (!desktop.appName.empty())
    text += "# desktop app-name: " + desktop.appName + "\n";
  if (!desktop.comment.empty())
    text += "# desktop comment: " + desktop.comment + "\n";
  if (!desktop.categories.empty())
    text += "# desktop categories: " + desktop.categories + "\n";
  if (desktop.terminal) text += "# desktop terminal: yes\n";
  for (const desktopIcon& icon : desktop.icons)
    text += "# desktop icon: " +
            (icon.size ? std::to_string(icon.size) + "x" +
                             std::to_string(icon.size) + " PNG"
                       : std::string("scalable SVG")) +
            ", " + std::to_string(icon.bytes.size()) + " bytes\n";
  for (const desktopFileType& type : desktop.fileTypes) {
    text += "# desktop file-type: " + type.mimeType + " ";
    for (size_t i = 0; i < type.patterns.size(); i++)
      text += (i ? "," : "") + type.patterns[i];
    if (!type.description.empty()) text += " (" + type.description + ")";
    text += "\n";
  }
  return text;
}

// The line "# runs on ..." of what the file at `path` needs of a system:
// its launcher image's needs with those the runtime records; "" when the
// file is no ELF program.
std::string createNeedsShowText(const std::string& path) {
  runtimeRegion region;
  systemNeeds recorded;
  bool carried = readCarriedRuntime(path.c_str(), &region);
  bool known =
      carried && readCarriedSystemNeeds(path.c_str(), region, &recorded);
  systemNeeds needs;
  if (!measureLauncherNeeds(known ? &recorded : nullptr, path, &needs))
    return "";
  return "# " + describeSystemNeeds(needs) +
         (carried && !known ? kUnrecordedNeeds : "") + "\n";
}

}  // namespace

std::string readCarriedDirectives(const char* path) {
  // The search's own message for this case would not name the file.
  if (getFileSize(path) < zipFormat::kEndLength)
    throwMessage(
        "'%s' carries no directives: it is too small to hold an "
        "archive",
        path);
  ownedString comment(getZipComment(path));
  if (!comment)
    throwMessage("'%s' carries no directives: no archive comment ends it",
                 path);
  if (comment[0] == 0)
    throwMessage("'%s' carries no directives: its archive comment is empty",
                 path);
  return comment.get();
}

std::string createShowText(const char* path) {
  std::string text = readCarriedDirectives(path);
  if (text.back() != '\n') text += '\n';
  size_t entries = zipReader(path).entries().size();
  // The runtime is checked whole before its record of needs is read.
  std::string runtime = createRuntimeShowText(path);
  return text + "# " + std::to_string(entries) +
         (entries == 1 ? " entry" : " entries") + " in the archive\n" +
         createNeedsShowText(path) + runtime + createDesktopShowText(path);
}
