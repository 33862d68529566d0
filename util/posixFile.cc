/*
 * Wraps POSIX file calls so that callers see whole transfers and no interruptions. Opens retry on
 * EINTR and always add close-on-exec. Writes and sends loop until every byte has gone, and reads
 * loop until the end of the file. readWholeFile and readSmallFile build on readAll, and
 * replaceFile builds on writeAll: it writes a unique sibling file and renames it over the target.
 * Failures come back as false, -1 or an empty string, with errno left from the failing call.
 */
#include "util/posixFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "util/fileHandles.h"
#include "util/uniqueFile.h"

namespace {

// Transfers all `length` bytes through `transfer` (a write or a send of
// what is left), going on after interruptions and short transfers.
template <typename transferFunction>
bool transferAll(const void* data, size_t length, transferFunction transfer) {
  const char* at = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t done = transfer(at, length);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    // With bytes left, a transfer of zero would loop forever, so it is reported as an I/O error.
    if (done == 0) {
      errno = EIO;
      return false;
    }
    at += done;
    length -= (size_t)done;
  }
  return true;
}

}  // namespace

int openFile(const char* path, int flags, mode_t mode) {
  return openFileAt(AT_FDCWD, path, flags, mode);
}

int openFileAt(int directoryFd, const char* path, int flags, mode_t mode) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of any program this process later executes.
    fd = openat(directoryFd, path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool writeAll(int fd, const void* data, size_t length) {
  return transferAll(data, length, [fd](const char* at, size_t left) {
    return write(fd, at, left);
  });
}

bool sendAll(int fd, const void* data, size_t length) {
  return transferAll(data, length, [fd](const char* at, size_t left) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    return send(fd, at, left, MSG_NOSIGNAL);
  });
}

ssize_t readAt(int fd, void* data, size_t length, off_t offset) {
  char* at = static_cast<char*>(data);
  size_t done = 0;
  while (done < length) {
    // pread leaves the file offset unchanged, so each step asks at offset + done, and a short
    // count is simply followed by another request.
    ssize_t n = pread(fd, at + done, length - done, offset + (off_t)done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // At end of file the count read so far is returned, so a result below `length` means the file
    // ended.
    if (n == 0) break;
    done += (size_t)n;
  }
  return (ssize_t)done;
}

bool readAll(int fd, std::string* text) {
  // Left uninitialised: zeroing 64 KiB to read a configuration file of a
  // few lines doubled the instructions a launch runs before Java, and
  // touched sixteen pages for nothing.
  const size_t kChunk = 65536;
  std::unique_ptr<char[]> chunk(new char[kChunk]);
  for (;;) {
    ssize_t n = read(fd, chunk.get(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text->append(chunk.get(), (size_t)n);
  }
}

bool readWholeFile(const std::string& path, std::string* text) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
  fileDescriptor fd(openFile(path.c_str(), O_RDONLY | O_NONBLOCK));
  if (!fd.valid()) return false;
  // The text is cleared only after the open succeeds, so a failed open leaves the caller's text as
  // it was.
  text->clear();
  return readAll(fd.get(), text);
}

std::string readSmallFile(const std::string& path) {
  std::string text;
  return readWholeFile(path, &text) ? text : "";
}

std::string fileSignature(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return "";
  // Size plus modification time to the nanosecond, so a change that keeps the size still alters
  // the signature; anything but a regular file gives "".
  return std::to_string((long long)status.st_size) + " " +
         std::to_string((long long)status.st_mtim.tv_sec) + " " +
         std::to_string((long long)status.st_mtim.tv_nsec);
}

bool replaceFile(const std::string& path, const std::string& text, bool durable,
                 mode_t mode) {
  std::string name = path + ".XXXXXX";
  // The pattern is copied into a writable, NUL-terminated buffer, and the same buffer later names
  // the temporary file for the rename and for the cleanup.
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back(0);
  fileDescriptor fd(createUniqueFile(pattern.data()));
  if (!fd.valid()) return false;
  // The temporary file lies beside `path`, so rename replaces the target in one step; mode 0600
  // skips the fchmod call, and the chain stops at the first failing step.
  bool written = (mode == 0600 || fchmod(fd.get(), mode) == 0) &&
                 writeAll(fd.get(), text.data(), text.size()) &&
                 (!durable || fsync(fd.get()) == 0) && fd.close() == 0 &&
                 rename(pattern.data(), path.c_str()) == 0;
  if (!written) {
    // errno is saved around unlink so the caller sees why the replacement failed, not anything
    // from the cleanup.
    int saved = errno;
    unlink(pattern.data());
    errno = saved;
  }
  return written;
}

int lockFile(int fd, int operation) {
  int result;
  do {
    // flock is called again when a signal interrupts it.
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}
