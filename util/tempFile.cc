/*
 * Makes a unique file with the given maker, writes the text whole, closes it and returns the path;
 * a failed write or close removes the file before throwing.
 */
#include "util/tempFile.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "util/fileHandles.h"
#include "util/posixFile.h"
#include "util/strings.h"

char* createTempFile(const char* pathTemplate, const char* text,
                     uniqueFileMaker makeFile) {
  ownedString path(createStringCopy(pathTemplate));
  fileDescriptor fd(makeFile(path.get()));
  if (!fd.valid()) throwMessage("Unable to create temporary file.");
  bool written = writeAll(fd.get(), text, strlen(text));
  // Closing is evaluated first, so it happens even after a failed write.
  if (fd.close() != 0 || !written) {
    unlink(path.get());
    throwMessage("Failed to write to temporary file.");
  }
  return path.release();
}
