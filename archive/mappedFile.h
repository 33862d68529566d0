// A whole file mapped read-only into memory, for random access to archives
// of any size without reading them in.
#ifndef LAUNCHER_ARCHIVE_MAPPEDFILE_H
#define LAUNCHER_ARCHIVE_MAPPEDFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

class mappedFile {
 public:
  // Maps the regular file at `path`. Throws "Unable to open '%s': <reason>"
  // when it cannot be opened, is not a regular file or cannot be mapped.
  explicit mappedFile(const std::string& path);
  ~mappedFile();
  mappedFile(const mappedFile&) = delete;
  mappedFile& operator=(const mappedFile&) = delete;

  // The file's bytes (null for an empty file), valid while this object
  // lives. The file must not shrink meanwhile.
  const unsigned char* data() const { return bytes; }
  uint64_t size() const { return length; }
  // True when the `count` bytes from `offset` lie inside the file.
  bool holds(uint64_t offset, uint64_t count) const {
    return offset <= length && count <= length - offset;
  }
  // Identifies the file regardless of the name it was opened by.
  uint64_t device() const { return deviceId; }
  uint64_t inode() const { return inodeId; }

 private:
  const unsigned char* bytes = nullptr;
  uint64_t length = 0;
  uint64_t deviceId = 0, inodeId = 0;
};

#endif
