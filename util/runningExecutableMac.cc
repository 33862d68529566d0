// The running executable as the Mac loader records it.
#include <stdlib.h>

#include <string>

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
  char* resolved = realpath(buffer.c_str(), nullptr);
  if (!resolved) return nullptr;
  char* result = nullptr;
  if (stat(resolved, identity) == 0) result = createStringCopy(resolved);
  free(resolved);
  return result;
}
