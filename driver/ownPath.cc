/*
 * Picks the launcher's own path from two candidates: the path derived from argument 0 and the
 * system's path of the running file. Each candidate is checked against the running file's device
 * and inode.
 */
#include "driver/ownPath.h"

#include "util/pathServices.h"
#include "util/runningExecutable.h"
#include "util/strings.h"

namespace {

// True when `path` names the file that `running` describes.
bool namesFile(const char* path, const struct stat& running) {
  struct stat status;
  return path && stat(path, &status) == 0 && status.st_dev == running.st_dev &&
         status.st_ino == running.st_ino;
}

}  // namespace

char* chooseOwnPath(char* fromArgument, char* fromSystem,
                    const struct stat& running) {
  ownedString argumentPath(fromArgument);
  ownedString systemPath(fromSystem);
  // Without a system path there is nothing to compare against, so argument 0's path is returned
  // unchecked. Checking it first keeps a symbolic link's own path.
  if (!systemPath || namesFile(argumentPath.get(), running))
    return argumentPath.release();
  if (namesFile(systemPath.get(), running)) return systemPath.release();
  return argumentPath.release();
}

char* createOwnPath(const char* argument0) {
  ownedString fromArgument(createExePath(argument0));
  struct stat running = {};
  char* fromSystem = createRunningExecutablePath(&running);
  return chooseOwnPath(fromArgument.release(), fromSystem, running);
}
