// The Unix variants of the path services.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "util/pathServices.h"
#include "util/tempFile.h"

int testFile(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 ? 1 : 0;
}

namespace {

// The C library's own maker, which wants exactly six X's.
int makeTempFile(char* pathTemplate) {
  return mkostemp(pathTemplate, O_CLOEXEC);
}

}  // namespace

char* writeTempFile(const char* text) {
  return createTempFile("/tmp/tavimor-envdump-XXXXXX", text, makeTempFile);
}
