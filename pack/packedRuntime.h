// The runtime region that a packed program gets: none, the one that the
// packed program given as the application already carries ("--runtime
// keep"), or one linked from a JDK (see linkedRuntime.h).
#ifndef LAUNCHER_PACK_PACKEDRUNTIME_H
#define LAUNCHER_PACK_PACKEDRUNTIME_H

#include <memory>
#include <string>
#include <vector>

#include "archive/mappedFile.h"
#include "carried/runtimeImage.h"
#include "carried/systemNeeds.h"
#include "pack/linkedRuntime.h"

class packedRuntime {
 public:
  // `runtime` is "" (none), "keep", "auto" or a JDK's home; `jars` the
  // application (first) and its libraries. Checks the region whole before
  // it is used, and the record of its needs (systemNeeds.h) if it has one.
  // Throws an owned message string.
  packedRuntime(const runtimeRequest& request,
                const std::vector<std::string>& jars);
  packedRuntime(const packedRuntime&) = delete;
  packedRuntime& operator=(const packedRuntime&) = delete;

  // The region's bytes (none: empty), valid while this object lives.
  const unsigned char* data() const { return bytes; }
  uint64_t size() const { return length; }
  // What packing tells the user about it.
  const std::vector<std::string>& notes() const { return told; }
  // What it records of its needs of the system; null when there is no
  // runtime or it records nothing (one kept from a program packed before).
  const systemNeeds* needs() const { return recorded ? &record : nullptr; }

 private:
  std::unique_ptr<linkedRuntime> linked;
  std::unique_ptr<mappedFile> file;
  const unsigned char* bytes = nullptr;
  uint64_t length = 0;
  std::vector<std::string> told;
  bool recorded = false;
  systemNeeds record;
};

// True when the file at `path` carries a runtime region (whole or not).
bool carriesRuntime(const std::string& path);

// What "--show" and packing say about a checked region at `bytes`: "Java
// 17.0.15, 8 modules (java.base, ...), 32.0 MB in the file, 79.4 MB
// extracted", from its release file.
std::string describeRuntimeRegion(const unsigned char* bytes,
                                  const checkedRegion& region);

// `bytes` as megabytes with one decimal: "32.0 MB".
std::string megabytes(uint64_t bytes);

// Checks that the launcher image `launcher` can carry a runtime: an ELF
// image that ends where its section header table ends, which is where the
// launcher looks for one. Throws otherwise.
void checkRuntimeLauncher(const std::string& launcher);

#endif
