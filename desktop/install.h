// Putting a packed program on the desktop and taking it off again:
// "+INSTALL" writes its desktop entry, icons and MIME package into a data
// directory and refreshes the desktop's databases; "+UNINSTALL" removes
// exactly what the installs wrote, through the record they keep
// (installRecord.h).
#ifndef LAUNCHER_DESKTOP_INSTALL_H
#define LAUNCHER_DESKTOP_INSTALL_H

#include <string>
#include <vector>

#include "carried/desktopRegion.h"
#include "desktop/entry.h"

// Where the desktop looks for what is installed: /usr/local/share for
// root, else $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share. Throws when none is known (no home directory), or when
// the path holds a control byte.
std::string desktopDataDirectory();

// Where the records of the programs installed in `dataDirectory` are kept.
std::string installRecordDirectory(const std::string& dataDirectory);

// Where the record of the program `appId` in `dataDirectory` is kept.
std::string installRecordPath(const std::string& dataDirectory,
                              const std::string& appId);

// Writes into `dataDirectory` (made when missing): applications/<id>.desktop,
// icons/hicolor/<N>x<N>/apps/<id>.png per PNG icon and
// icons/hicolor/scalable/apps/<id>.svg, mime/packages/<id>.xml when it opens
// file types, each written beside and renamed into place (mode 0644), then
// the record. A file of an earlier install that this one does not write
// (an icon size dropped) is removed as "+UNINSTALL" would. Then runs
// update-desktop-database, update-mime-database and gtk-update-icon-cache
// where they are installed. Returns the lines to print: what was written,
// removed and refreshed, and a note for each tool that is missing. Throws
// when the id is no application id, when another user than root could
// change what the data directory or a directory below it that it writes
// into names (pathTrust::ofEveryDirectory; nothing is written then), or
// naming the file that could not be written (what was written until then
// is in the record).
std::vector<std::string> installDesktop(const carriedDesktop& desktop,
                                        const entryProgram& program,
                                        const std::string& dataDirectory);

// Removes what the record of `appId` in `dataDirectory` lists: each file
// that still holds what was written (one that was changed since is kept,
// and said so), then the directories the installs made once they are
// empty, then the record; refreshes the databases, or, where the installs
// made a database's directory and nothing but the database is left in it,
// removes that too. The directories it made that others' files still keep
// go to the record of another program installed there, for the last one
// to remove. Returns the lines to print. Throws when nothing of
// `appId` is installed there, when the record is not the user's own, or
// when another user than root could change what the data directory or a
// directory the record lists names (nothing is removed then).
std::vector<std::string> uninstallDesktop(const std::string& appId,
                                          const std::string& dataDirectory);

#endif
