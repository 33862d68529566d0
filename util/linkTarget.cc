#include "util/linkTarget.h"

#include <unistd.h>

#include <string>

#include "util/strings.h"

char* createLinkTarget(const char* path) {
  // The target's length is not known beforehand: the buffer grows until the
  // target fits with room to spare, which shows that it was not cut.
  std::string target(256, '\0');
  for (;;) {
    ssize_t length = readlink(path, &target[0], target.size());
    if (length < 0) return nullptr;
    if ((size_t)length < target.size()) {
      target.resize(length);
      return createStringCopy(target.c_str());
    }
    target.resize(target.size() * 2);
  }
}
