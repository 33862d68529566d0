// The content of one ZIP entry: its stored bytes inflated (or taken as they
// are, for a stored entry) and checked against the size and CRC that the
// archive records for it.
#ifndef LAUNCHER_ARCHIVE_INFLATER_H
#define LAUNCHER_ARCHIVE_INFLATER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The stored data of an entry and what its content must be.
struct storedData {
  const unsigned char* bytes = nullptr;  // borrowed
  uint64_t compressedSize = 0;
  int method = 0;  // zipFormat::kMethodStored or kMethodDeflated
  uint64_t size = 0;
  uint32_t crc = 0;
};

// Hands the content of `data` to `consume`, piece by piece, in order, and
// checks it. Returns "" when it is exactly `size` bytes with the CRC `crc`
// and the deflate data ends exactly where the stored data does; otherwise
// what is wrong: "holds damaged deflate data" or "fails its CRC check".
// What `consume` throws passes on, once zlib's state is released.
std::string inflateStored(
    const storedData& data,
    const std::function<void(const char*, size_t)>& consume);

#endif
