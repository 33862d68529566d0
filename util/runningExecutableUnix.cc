// The running executable as the Linux kernel reports it. Elsewhere there is
// no /proc/self/exe and the answer is that the system cannot tell.
#include <unistd.h>

#include <string>

#include "util/runningExecutable.h"
#include "util/strings.h"

char* createRunningExecutablePath(struct stat* identity) {
  static const char kSelf[] = "/proc/self/exe";
  if (stat(kSelf, identity) != 0) return nullptr;
  // The link's length is not known beforehand: grow until it fits.
  std::string target(256, '\0');
  for (;;) {
    ssize_t length = readlink(kSelf, &target[0], target.size());
    if (length < 0) return nullptr;
    if ((size_t)length < target.size()) {
      target.resize(length);
      break;
    }
    target.resize(target.size() * 2);
  }
  if (target.empty() || target[0] != '/') return nullptr;
  return createStringCopy(target.c_str());
}
