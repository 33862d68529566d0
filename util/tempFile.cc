#include "util/tempFile.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "util/fileHandles.h"
#include "util/strings.h"

char* createTempFile(const char* pathTemplate, const char* text,
                     uniqueFileMaker makeFile) {
  ownedString path(createStringCopy(pathTemplate));
  fileDescriptor fd(makeFile(path.get()));
  if (!fd.valid()) throwMessage("Unable to create temporary file.");
  size_t length = strlen(text);
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(fd.get(), text + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  if (fd.close() != 0 || done != length) {
    unlink(path.get());
    throwMessage("Failed to write to temporary file.");
  }
  return path.release();
}
