#include "util/canonicalPath.h"

#include <stdlib.h>

#include <memory>

#include "util/strings.h"

namespace {

struct mallocFree {
  void operator()(char* p) const { free(p); }
};

}  // namespace

char* createCanonicalPath(const char* path) {
  // Without a buffer, realpath allocates one of the length needed (with
  // malloc); the copy is an owned string like every other.
  std::unique_ptr<char, mallocFree> resolved(realpath(path, nullptr));
  if (!resolved) return nullptr;
  return createStringCopy(resolved.get());
}

std::string canonicalPathOf(const std::string& path) {
  ownedString resolved(createCanonicalPath(path.c_str()));
  return resolved ? std::string(resolved.get()) : std::string();
}
