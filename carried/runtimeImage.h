// Turning a linked runtime image (jlink's output directory) into the
// region that a packed program carries (carried/runtimeRegion.h), and
// checking a region whole.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_CARRIED_RUNTIMEIMAGE_H
#define LAUNCHER_CARRIED_RUNTIMEIMAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "carried/runtimeRegion.h"

// The chunk size and the deflate level of the regions written here: fixed,
// so that the same image always gives the same bytes. Level 9 of
// libdeflate is 1% smaller than level 6 for 2.5 times the time, once per
// link; its level 12 would save 2% more for 5 times again.
const uint32_t kRuntimeChunkSize = 1u << 20;
const int kRuntimeDeflateLevel = 9;

// Writes the region of the runtime image `image` (a directory holding
// bin/java), of Java feature release `version`, to `path` (created new,
// mode 0600). Deterministic: entries sorted by name, chunks deflated on
// every processor but laid out in order, no times recorded. Symbolic links
// (legal/ notices pointing into legal/java.base) are stored as the files
// they lead to, so that extraction makes only directories and regular
// files; a link that leads out of the image, or to a directory, and any
// other kind of file are refused. Files keep whether their owner could
// execute them. A non-empty `needsRecord` (formatSystemNeeds) is stored as
// the entry kSystemNeedsEntry, which the image itself must not hold.
// Throws an owned message string naming what failed.
void writeRuntimeRegion(const std::string& image, int version,
                        const std::string& path,
                        const std::string& needsRecord = "");

// A region checked whole: header, index, and every chunk inflated and
// checked against its size and CRC (on every processor).
struct checkedRegion {
  runtimeRegion header;
  std::vector<runtimeEntry> entries;
};

// Checks the `length` bytes at `bytes` as a region of its own (its offsets
// count from `bytes`). Throws "<what> is not a whole Java runtime: <why>"
// otherwise.
checkedRegion checkRuntimeRegion(const unsigned char* bytes, uint64_t length,
                                 const std::string& what);

// The content of the entry `name` of a checked region, "" when it has no
// such file. Throws as checkRuntimeRegion does when it is damaged.
std::string readRegionFile(const unsigned char* bytes,
                           const checkedRegion& region,
                           const std::string& name);

#endif
