#include "launch/launchContext.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "util/canonicalPath.h"
#include "util/platformConventions.h"
#include "util/terminationSignals.h"

launchContext::launchContext(const char* ownPath, int argc, char** argv)
    : ownPath(createStringCopy(ownPath)), argc(argc), argv(argv) {}

launchContext::~launchContext() { deleteTempFiles(); }

char* launchContext::createResolvedOwnPath() const {
  if (!resolvedOwnPath) {
    char* resolved = createCanonicalPath(ownPath.get());
    resolvedOwnPath.reset(resolved ? resolved
                                   : createStringCopy(ownPath.get()));
  }
  return createStringCopy(resolvedOwnPath.get());
}

std::string launchContext::makeTempFile(
    const std::function<std::string()>& make) {
  return makeRemovedOnTermination([&] {
    std::string path = make();
    if (!path.empty()) tempFiles.append(createStringCopy(path.c_str()));
    return path;
  });
}

void launchContext::addTempFile(const char* path) {
  tempFiles.append(createStringCopy(path));
  removeOnTermination(path);
}

void launchContext::deleteTempFiles() {
  while (tempFiles.size() > 0) {
    const char* path = tempFiles[tempFiles.size() - 1];
    deleteTempFile(path);
    forgetOnTermination(path);
    tempFiles.remove(tempFiles.size() - 1);
  }
}

void launchContext::holdInUse(fileDescriptor lock) {
  if (!lock.valid()) return;
  // Java inherits it through execv; a failure leaves it close-on-exec,
  // which still holds it for launcher-mac's own VM.
  fcntl(lock.get(), F_SETFD, 0);
  inUse.push_back(std::move(lock));
}

void launchContext::restart() const {
  for (const fileDescriptor& lock : inUse)
    fcntl(lock.get(), F_SETFD, FD_CLOEXEC);
  fflush(nullptr);
  // The exit hook may run on a Java thread that blocks signals; the new
  // image must not start with them blocked.
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
  execv(ownPath.get(), argv);
}
