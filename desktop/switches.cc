/*
 * Maps the three desktop arguments to a switch and carries one out. The service unit is made even
 * for a program with no desktop description, while install and uninstall need one, work in the
 * desktop data directory, and print the lines those functions return.
 */
#include "desktop/switches.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "carried/desktopRegion.h"
#include "desktop/install.h"
#include "desktop/serviceUnit.h"
#include "util/pathText.h"
#include "util/strings.h"

namespace {

void printLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) printf("%s\n", line.c_str());
}

}  // namespace

desktopSwitch desktopSwitchOf(const char* argument) {
  if (strcmp(argument, "+INSTALL") == 0) return desktopSwitch::install;
  if (strcmp(argument, "+UNINSTALL") == 0) return desktopSwitch::uninstall;
  if (strcmp(argument, "+SERVICE-UNIT") == 0) return desktopSwitch::serviceUnit;
  return desktopSwitch::none;
}

void runDesktopSwitch(desktopSwitch which, const entryProgram& program) {
  carriedDesktop desktop;
  // Read before the branch, because the unit's description also falls back on what is carried.
  bool carried = readCarriedDesktop(program.path.c_str(), &desktop);
  if (which == desktopSwitch::serviceUnit) {
    // Prefers the app name, then the app id when a description is carried, then the program's base
    // name.
    std::string description = !desktop.appName.empty() ? desktop.appName
                              : carried                ? desktop.appId
                                                       : baseName(program.path);
    std::string unit =
        createServiceUnit(program.path, description, geteuid() == 0);
    fwrite(unit.data(), 1, unit.size(), stdout);
    return;
  }
  if (!carried)
    throwMessage(
        "'%s' carries no desktop description: pack it with launcher-pack "
        "--app-id ID (and --icon, --file-type) to install it",
        program.path.c_str());
  std::string dataDirectory = desktopDataDirectory();
  if (which == desktopSwitch::install)
    printLines(installDesktop(desktop, program, dataDirectory));
  else
    printLines(uninstallDesktop(desktop.appId, dataDirectory));
}
