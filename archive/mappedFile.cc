#include "archive/mappedFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "util/fileHandles.h"
#include "util/posixFile.h"
#include "util/strings.h"

mappedFile::mappedFile(const std::string& path) {
  // Without blocking, so that a FIFO in a file's place is refused rather
  // than waited on; regular files ignore the flag.
  // The mapping stays valid once the descriptor is closed.
  fileDescriptor fd(openFile(path.c_str(), O_RDONLY | O_NONBLOCK));
  if (!fd.valid())
    throwMessage("Unable to open '%s': %s", path.c_str(), strerror(errno));
  struct stat status;
  const char* reason = nullptr;
  if (fstat(fd.get(), &status) != 0)
    reason = strerror(errno);
  else if (!S_ISREG(status.st_mode))
    reason = "not a regular file";
  if (!reason && status.st_size > 0) {
    void* mapping = mmap(nullptr, (size_t)status.st_size, PROT_READ,
                         MAP_PRIVATE, fd.get(), 0);
    if (mapping == MAP_FAILED)
      reason = strerror(errno);
    else
      bytes = static_cast<const unsigned char*>(mapping);
  }
  if (reason) throwMessage("Unable to open '%s': %s", path.c_str(), reason);
  length = (uint64_t)status.st_size;
  deviceId = (uint64_t)status.st_dev;
  inodeId = (uint64_t)status.st_ino;
}

mappedFile::~mappedFile() {
  if (bytes) munmap(const_cast<unsigned char*>(bytes), (size_t)length);
}
