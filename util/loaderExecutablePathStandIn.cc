// A stand-in for the Mac loader's executable path on systems that have
// /proc/self/exe, so that the Mac variant's use of it builds and is tested
// there.
#include <unistd.h>

#include <cstring>
#include <string>

#include "util/loaderExecutablePath.h"

int loaderExecutablePath(char* buffer, uint32_t* size) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", &target[0], target.size());
    if (length < 0) {
      *size = 0;
      return -1;
    }
    if ((size_t)length < target.size()) {
      target.resize(length);
      break;
    }
    target.resize(target.size() * 2);
  }
  uint32_t needed = (uint32_t)target.size() + 1;
  if (*size < needed) {
    *size = needed;
    return -1;
  }
  memcpy(buffer, target.c_str(), needed);
  return 0;
}
