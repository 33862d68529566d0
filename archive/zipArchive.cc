#include "archive/zipArchive.h"

#include <strings.h>

#include "archive/zipReader.h"

namespace {

// Larger entries are taken for damage: this reader is meant for manifests,
// and a damaged header must not make it allocate gigabytes.
const uint64_t kLargestEntry = 64 << 20;

}  // namespace

std::optional<std::string> readArchiveEntry(const char* path,
                                            const char* name) {
  zipReader archive(path);
  for (const zipEntry& entry : archive.entries())
    if (strcasecmp(entry.name.c_str(), name) == 0 &&
        entry.name.find('\0') == std::string::npos)
      return archive.read(entry, kLargestEntry);
  return std::nullopt;
}
