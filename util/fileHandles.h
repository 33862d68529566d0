// Holders for what the system hands out: a file descriptor, a directory
// stream and a file stream, each closed when its holder goes, so that no
// return or thrown message can leak one.
#ifndef LAUNCHER_UTIL_FILEHANDLES_H
#define LAUNCHER_UTIL_FILEHANDLES_H

#include <dirent.h>

#include <cstdio>
#include <memory>

// Owns one file descriptor (or none: -1) and closes it on destruction.
class fileDescriptor {
 public:
  // Takes over `fd`; -1 (what a failed open returns) holds nothing.
  explicit fileDescriptor(int fd = -1) : fd(fd) {}
  ~fileDescriptor();
  fileDescriptor(fileDescriptor&& other) noexcept : fd(other.release()) {}
  fileDescriptor& operator=(fileDescriptor&& other) noexcept;
  fileDescriptor(const fileDescriptor&) = delete;
  fileDescriptor& operator=(const fileDescriptor&) = delete;

  // The descriptor, still owned by the holder; -1 when it holds none.
  int get() const { return fd; }
  bool valid() const { return fd >= 0; }
  // Hands the descriptor over to the caller; the holder then holds none.
  int release();
  // Closes the held descriptor, if any, and takes over `newFd`.
  void reset(int newFd = -1);
  // Closes the descriptor now, for callers that must know whether closing
  // failed (a write can report its failure only then). Returns 0, or -1
  // with errno set. An interrupted close counts as done: Linux releases the
  // descriptor anyway, and closing it again could close another thread's.
  // The holder holds none afterwards; without a descriptor it returns 0.
  int close();

 private:
  int fd;
};

struct directoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};
// Owns a directory stream from opendir (null: none) and closes it.
typedef std::unique_ptr<DIR, directoryCloser> directoryStream;

struct streamCloser {
  void operator()(FILE* file) const { fclose(file); }
};
// Owns a stream from fopen or fdopen (null: none) and closes it; what it
// has buffered is written then, unchecked.
typedef std::unique_ptr<FILE, streamCloser> fileStream;

#endif
