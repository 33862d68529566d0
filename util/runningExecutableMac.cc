// The running executable as the Mac loader records it.
#include <string>

#include "util/canonicalPath.h"
#include "util/loaderExecutablePath.h"
#include "util/runningExecutable.h"
#include "util/strings.h"

char* createRunningExecutablePath(struct stat* identity) {
  // The first call asks for the size; a second one could only fail again
  // if the path changed in between, so a few rounds suffice.
  std::string buffer;
  uint32_t size = 0;
  bool found = false;
  for (int round = 0; round < 4 && !found; round++) {
    buffer.assign(size, '\0');
    found = loaderExecutablePath(size ? &buffer[0] : nullptr, &size) == 0;
    if (!found && size == 0) return nullptr;
  }
  if (!found) return nullptr;
  // The loader's path may be relative or lead through links.
  ownedString resolved(createCanonicalPath(buffer.c_str()));
  if (!resolved || stat(resolved.get(), identity) != 0) return nullptr;
  return resolved.release();
}
