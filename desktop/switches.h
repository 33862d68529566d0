// The packed program's desktop switches: "+INSTALL", "+UNINSTALL" and
// "+SERVICE-UNIT", each of which does its job and ends the launch without
// starting Java.
#ifndef LAUNCHER_DESKTOP_SWITCHES_H
#define LAUNCHER_DESKTOP_SWITCHES_H

#include "desktop/entry.h"

enum class desktopSwitch { none, install, uninstall, serviceUnit };

// The switch that the command-line argument `argument` is; none for any
// other argument.
desktopSwitch desktopSwitchOf(const char* argument);

// Carries out `which` for `program` (its path absolute, the file that
// carries the desktop description): prints what it wrote or removed, or
// the unit, on standard output. Throws a one-line message on failure: the
// program carries no application id (for "+INSTALL" and "+UNINSTALL"),
// the data directory cannot be written, nothing is installed.
void runDesktopSwitch(desktopSwitch which, const entryProgram& program);

#endif
