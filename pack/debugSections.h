// Whether a launcher image carries debug information, which every program
// packed from it would carry too.
#ifndef LAUNCHER_PACK_DEBUGSECTIONS_H
#define LAUNCHER_PACK_DEBUGSECTIONS_H

#include <cstdint>

// True when the `size` bytes at `image` are a little-endian ELF file (32 or
// 64 bits) with a section whose name starts with ".debug" or ".zdebug".
// Anything else, including a damaged or truncated ELF file, is false: the
// answer only decides a warning.
bool carriesDebugSections(const unsigned char* image, uint64_t size);

#endif
