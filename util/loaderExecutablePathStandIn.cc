// A stand-in for the Mac loader's executable path on systems that have
// /proc/self/exe, so that the Mac variant's use of it builds and is tested
// there.
#include <cstring>

#include "util/linkTarget.h"
#include "util/loaderExecutablePath.h"
#include "util/strings.h"

int loaderExecutablePath(char* buffer, uint32_t* size) {
  ownedString target(createLinkTarget("/proc/self/exe"));
  if (!target) {
    *size = 0;
    return -1;
  }
  uint32_t needed = (uint32_t)strlen(target.get()) + 1;
  if (*size < needed) {
    *size = needed;
    return -1;
  }
  memcpy(buffer, target.get(), needed);
  return 0;
}
