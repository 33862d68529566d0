// Reading a small file whole when its size cannot be trusted beforehand
// (the kernel's /proc tables report none).
#ifndef LAUNCHER_UTIL_WHOLEFILE_H
#define LAUNCHER_UTIL_WHOLEFILE_H

#include <string>

// Reads the whole of `path` into `text`, to its end, without blocking on a
// FIFO. False when it cannot be opened or read; `text` is then undefined.
bool readWholeFile(const std::string& path, std::string* text);

#endif
