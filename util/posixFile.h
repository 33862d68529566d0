// The one home of the retrying file calls: opening, writing and reading
// whole, each carried on after an interruption by a signal (EINTR) and after
// a short transfer; reading a small file whole, its signature, and the
// atomic replacement of a small file.
#ifndef LAUNCHER_UTIL_POSIXFILE_H
#define LAUNCHER_UTIL_POSIXFILE_H

#include <sys/types.h>

#include <cstddef>
#include <string>

// Opens `path` with `flags` (O_CLOEXEC is always added) and `mode`, opening
// again while a signal interrupts it. Returns the new descriptor, which the
// caller closes, or -1 with errno set.
int openFile(const char* path, int flags, mode_t mode = 0);

// openFile for `path` relative to the directory open at `directoryFd`
// (openat; AT_FDCWD means the working directory, and an absolute `path`
// ignores it).
int openFileAt(int directoryFd, const char* path, int flags, mode_t mode = 0);

// flock(fd, operation), retried while a signal interrupts it: 0, or -1
// with errno set (EWOULDBLOCK for LOCK_NB when another holds the lock).
int lockFile(int fd, int operation);

// Writes all `length` bytes at `data` to `fd`, going on after interruptions
// and short writes. True when every byte was written; false with errno set
// otherwise (how much was written is then unknown).
bool writeAll(int fd, const void* data, size_t length);

// writeAll for a socket, through send with MSG_NOSIGNAL: a peer that has
// gone makes it return false instead of raising SIGPIPE.
bool sendAll(int fd, const void* data, size_t length);

// Reads up to `length` bytes of `fd` at `offset` into `data` (pread: the
// file position stays), going on after interruptions and short reads until
// all are read or the file ends. Returns how many were read (fewer than
// `length` only where the file ends), or -1 with errno set when a read
// fails.
ssize_t readAt(int fd, void* data, size_t length, off_t offset);

// Appends what `fd` holds from its current position to its end to `text`.
// False, with errno set, when a read fails.
bool readAll(int fd, std::string* text);

// Reads the whole of `path` into `text`, to its end, without blocking on a
// FIFO, for files whose size cannot be trusted beforehand (the kernel's
// /proc tables report none). False when it cannot be opened or read;
// `text` is then undefined.
bool readWholeFile(const std::string& path, std::string* text);

// The whole of the small text file `path` (a release file, a check file,
// a list the launcher wrote) as readWholeFile reads it; "" when it cannot
// be opened or read.
std::string readSmallFile(const std::string& path);

// "size seconds nanoseconds" of the regular file `path` (links followed)
// as of its last change: what tells whether a file has changed since it
// was looked at. "" when it is not a regular file or cannot be read.
std::string fileSignature(const std::string& path);

// Replaces `path` with a file holding `text`: the new file is written
// beside it under a unique name (mode `mode`, 0600 unless another is
// given), flushed to the disk first when `durable`, then renamed over
// `path`, so that a reader sees either the old file or the whole new one.
// False, with errno set and nothing left behind, when any step fails.
bool replaceFile(const std::string& path, const std::string& text, bool durable,
                 mode_t mode = 0600);

#endif
