// The running executable as the Linux kernel reports it. Elsewhere there is
// no /proc/self/exe and the answer is that the system cannot tell.
#include "util/linkTarget.h"
#include "util/runningExecutable.h"
#include "util/strings.h"

char* createRunningExecutablePath(struct stat* identity) {
  static const char kSelf[] = "/proc/self/exe";
  if (stat(kSelf, identity) != 0) return nullptr;
  ownedString target(createLinkTarget(kSelf));
  if (!target || target[0] != '/') return nullptr;
  return target.release();
}
