// The Mac variants of the path services.
#include <fcntl.h>
#include <unistd.h>

#include "util/fileHandles.h"
#include "util/pathServices.h"
#include "util/tempFile.h"

int testFile(const char* path) {
  // Non-blocking, or a FIFO would wait for a writer forever.
  fileDescriptor fd(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  return fd.valid() ? 1 : 0;
}

char* writeTempFile(const char* text) {
  // Four X's, which the C library's mkstemp would refuse.
  return createTempFile("/tmp/tavimor-envdump-XXXX", text, createUniqueFile);
}
