#include "archive/zipArchive.h"

#include "archive/zipReader.h"

namespace {

// Larger entries are taken for damage: this reader is meant for manifests,
// and a damaged header must not make it allocate gigabytes.
const uint64_t kLargestEntry = 64 << 20;

}  // namespace

std::optional<std::string> readArchiveEntry(const char* path,
                                            const char* name) {
  zipReader archive(path, name);
  if (archive.entries().empty()) return std::nullopt;
  return archive.read(archive.entries()[0], kLargestEntry);
}
