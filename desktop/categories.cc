/*
 * Checks a desktop entry's Categories value against two fixed lists, the main and the additional
 * registered categories. checkCategories walks the ';'-separated names, looks each one up in both
 * lists with listed, and remembers whether any was a main one. It rebuilds the value with ';'
 * after every name. It throws on the first empty or unknown name, and after the walk when no main
 * category appeared.
 */
#include "desktop/categories.h"

#include <cstring>

#include "util/strings.h"

namespace {

// Only these 13 names satisfy the need for a main category. They are accepted without appearing in
// kAdditionalCategories, because a name passes if either list holds it.
const char* const kMainCategories[] = {
    "AudioVideo", "Audio",    "Video",   "Development", "Education",
    "Game",       "Graphics", "Network", "Office",      "Science",
    "Settings",   "System",   "Utility",
};

// Names here are accepted but never count as the main category.
const char* const kAdditionalCategories[] = {
    "Building",
    "Debugger",
    "IDE",
    "GUIDesigner",
    "Profiling",
    "RevisionControl",
    "Translation",
    "Calendar",
    "ContactManagement",
    "Database",
    "Dictionary",
    "Chart",
    "Email",
    "Finance",
    "FlowChart",
    "PDA",
    "ProjectManagement",
    "Presentation",
    "Spreadsheet",
    "WordProcessor",
    "2DGraphics",
    "VectorGraphics",
    "RasterGraphics",
    "3DGraphics",
    "Scanning",
    "OCR",
    "Photography",
    "Publishing",
    "Viewer",
    "TextTools",
    "DesktopSettings",
    "HardwareSettings",
    "Printing",
    "PackageManager",
    "Dialup",
    "InstantMessaging",
    "Chat",
    "IRCClient",
    "Feed",
    "FileTransfer",
    "HamRadio",
    "News",
    "P2P",
    "RemoteAccess",
    "Telephony",
    "TelephonyTools",
    "VideoConference",
    "WebBrowser",
    "WebDevelopment",
    "Midi",
    "Mixer",
    "Sequencer",
    "Tuner",
    "TV",
    "AudioVideoEditing",
    "Player",
    "Recorder",
    "DiscBurning",
    "ActionGame",
    "AdventureGame",
    "ArcadeGame",
    "BoardGame",
    "BlocksGame",
    "CardGame",
    "KidsGame",
    "LogicGame",
    "RolePlaying",
    "Shooter",
    "Simulation",
    "SportsGame",
    "StrategyGame",
    "Art",
    "Construction",
    "Music",
    "Languages",
    "ArtificialIntelligence",
    "Astronomy",
    "Biology",
    "Chemistry",
    "ComputerScience",
    "DataVisualization",
    "Economy",
    "Electricity",
    "Geography",
    "Geology",
    "Geoscience",
    "History",
    "Humanities",
    "ImageProcessing",
    "Literature",
    "Maps",
    "Math",
    "NumericalAnalysis",
    "MedicalSoftware",
    "Physics",
    "Robotics",
    "Spirituality",
    "Sports",
    "ParallelComputing",
    "Amusement",
    "Archiving",
    "Compression",
    "Electronics",
    "Emulator",
    "Engineering",
    "FileTools",
    "FileManager",
    "TerminalEmulator",
    "Filesystem",
    "Monitor",
    "Security",
    "Accessibility",
    "Calculator",
    "Clock",
    "TextEditor",
    "Documentation",
    "Adult",
    "Core",
    "KDE",
    "GNOME",
    "XFCE",
    "DDE",
    "GTK",
    "Qt",
    "Motif",
    "Java",
    "ConsoleOnly",
};

// The array length is deduced from the reference, so both lists share one function. Comparison is
// exact, so "office" does not match "Office".
template <size_t count>
bool listed(const char* const (&list)[count], const std::string& name) {
  for (const char* known : list)
    if (name == known) return true;
  return false;
}

}  // namespace

std::string checkCategories(const std::string& text) {
  std::string joined;
  bool main = false;
  size_t at = 0;
  // A trailing ';' ends the walk: for "Office;" the name ends at 6 and `at` becomes 7, the text's
  // size. Without one, `end` is the size and `at` passes it. An empty text never enters the loop
  // and fails only the main-category check.
  while (at < text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(at, end - at);
    // Two ';' in a row, or a leading ';', give an empty name, so ";" fails here.
    if (name.empty())
      throwMessage("--categories '%s' holds an empty category", text.c_str());
    main = main || listed(kMainCategories, name);
    if (!listed(kMainCategories, name) && !listed(kAdditionalCategories, name))
      throwMessage(
          "--categories: '%s' is no registered desktop menu category (such "
          "as Office, Development, Graphics, Utility)",
          name.c_str());
    // A duplicate name passes and is repeated in the result.
    joined += name + ";";
    at = end + 1;
  }
  if (!main)
    throwMessage(
        "--categories '%s' names no main category (AudioVideo, Audio, Video, "
        "Development, Education, Game, Graphics, Network, Office, Science, "
        "Settings, System or Utility)",
        text.c_str());
  return joined;
}
