#include "runners/childProcess/argumentFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include <cstring>

#include "util/fileHandles.h"
#include "util/posixFile.h"
#include "util/tempFile.h"

extern char** environ;

namespace {

// The kernel's limit on one argument string (32 pages).
const size_t kMaxArgumentLength = 32 * 4096;

// What one string costs of the shared limit: its bytes, its terminator and
// its pointer.
size_t cost(const char* s) { return strlen(s) + 1 + sizeof(char*); }

}  // namespace

bool commandLineFits(char* const* argv) {
  long limit = sysconf(_SC_ARG_MAX);
  if (limit <= 0) limit = 128 * 1024;
  size_t total = sizeof(char*) * 2;
  for (char* const* arg = argv; *arg; arg++) {
    if (strlen(*arg) >= kMaxArgumentLength) return false;
    total += cost(*arg);
  }
  for (char** entry = environ; entry && *entry; entry++) total += cost(*entry);
  // Headroom for what the kernel and the loader put beside the strings.
  return total + 4096 <= (size_t)limit;
}

std::string quoteForArgumentFile(const char* argument) {
  std::string quoted("\"");
  for (const char* p = argument; *p; p++) {
    switch (*p) {
      case '\\':
        quoted += "\\\\";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\f':
        quoted += "\\f";
        break;
      default:
        quoted += *p;
    }
  }
  quoted += '"';
  return quoted;
}

char* writeArgumentFile(char* const* argv) {
  std::string text;
  for (char* const* arg = argv + 1; *arg; arg++) {
    text += quoteForArgumentFile(*arg);
    text += '\n';
  }
  return createTempFile("/tmp/tavimor-args-XXXXXX", text.c_str());
}

namespace {

// A new file without a name that only this process holds, not
// close-on-exec; -1 with errno set when none can be made.
int createNamelessFile() {
#ifdef __linux__
  return memfd_create("tavimor-options", 0);
#else
  char pattern[] = "/tmp/tavimor-options-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd >= 0) unlink(pattern);
  return fd;
#endif
}

}  // namespace

int createPrivateArgumentFile(const std::vector<const char*>& options) {
  std::string text;
  for (const char* option : options) {
    text += quoteForArgumentFile(option);
    text += '\n';
  }
  fileDescriptor fd(createNamelessFile());
  if (!fd.valid()) return -1;
  // Read through /dev/fd, the file may share this descriptor's position:
  // it is put back at the start.
  if (!writeAll(fd.get(), text.data(), text.size()) ||
      lseek(fd.get(), 0, SEEK_SET) != 0)
    return -1;
  return fd.release();
}

std::string argumentFileReference(int fd) {
#ifdef __linux__
  return "@/proc/self/fd/" + std::to_string(fd);
#else
  return "@/dev/fd/" + std::to_string(fd);
#endif
}
