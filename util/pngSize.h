// The pixel size of a PNG image, read from its header: what the desktop's
// icon directories are named by.
#ifndef LAUNCHER_UTIL_PNGSIZE_H
#define LAUNCHER_UTIL_PNGSIZE_H

#include <cstdint>
#include <string>

// Reads the width and height of the PNG image `bytes`: its 8-byte signature,
// then an IHDR chunk of 13 bytes first. False when `bytes` do not start
// so, or when either side is 0 or above 2^31 - 1 (the format's bounds).
bool readPngSize(const std::string& bytes, uint32_t* width, uint32_t* height);

#endif
