// The texts that put a program on the desktop: its desktop entry (the menu
// item, what it opens, which windows are its own) and the MIME package
// that names the file types it opens.
#ifndef LAUNCHER_DESKTOP_ENTRY_H
#define LAUNCHER_DESKTOP_ENTRY_H

#include <string>

#include "carried/desktopRegion.h"

// What the entry says of the program besides what it carries.
struct entryProgram {
  std::string path;       // absolute
  bool forwards = false;  // it has a socket directive: "+OPEN %F"
  std::string mainClass;  // "" when unknown: no StartupWMClass
};

// `argument` as one argument of an Exec key: as it is when it holds none of
// the reserved characters, else in double quotes with `"`, "`", "$" and
// "\" escaped by a backslash; "%" doubled either way.
std::string quoteExecArgument(const std::string& argument);

// `text` as the value of a string key: "\" written "\\". (Values never
// hold control bytes: packing refuses them.)
std::string escapeEntryValue(const std::string& text);

// The class name that the Java toolkit gives the windows of a program
// whose main class is `mainClass` on X11 (its WM_CLASS): the name with
// "." as "-" ("org.example.Main" gives "org-example-Main"); the launch
// description's form with "/" gives the same.
std::string toolkitWindowClass(const std::string& mainClass);

// The desktop entry: Type, Name (the app name, else the id), Comment,
// Exec (the quoted path, "+OPEN" when the program forwards, "%F"),
// TryExec, Icon=<id> when it carries icons, Terminal, Categories,
// MimeType, StartupWMClass. Throws when the program's path holds a control
// byte, which no entry can carry.
std::string createDesktopEntry(const carriedDesktop& desktop,
                               const entryProgram& program);

// The shared MIME-info package for the file types of `desktop`: one
// mime-type element each, with its description (else the type) as comment
// and a glob per pattern. "" when it names none.
std::string createMimePackage(const carriedDesktop& desktop);

#endif
