// The menu categories of a desktop entry: the main and additional
// categories that the freedesktop.org menu specification registers.
#ifndef LAUNCHER_DESKTOP_CATEGORIES_H
#define LAUNCHER_DESKTOP_CATEGORIES_H

#include <string>

// Checks `text`, categories joined by ";" ("Office;Viewer", a last ";"
// allowed) and returns them as a desktop entry lists them, ";" after each.
// Throws naming the first that is empty or not registered (the reserved
// ones, which need an OnlyShowIn key, included), and when none of them is a
// main category, without which menus file the program under "Other".
std::string checkCategories(const std::string& text);

#endif
