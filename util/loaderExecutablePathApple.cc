// The loader's executable path on a Mac.
#include <mach-o/dyld.h>

#include "util/loaderExecutablePath.h"

int loaderExecutablePath(char* buffer, uint32_t* size) {
  return _NSGetExecutablePath(buffer, size);
}
