// The record layouts of the ZIP format that packaging reads and writes, and
// little-endian access to their fields.
#ifndef LAUNCHER_ARCHIVE_ZIPFORMAT_H
#define LAUNCHER_ARCHIVE_ZIPFORMAT_H

#include <cstdint>
#include <string>

namespace zipFormat {

const uint32_t kLocalSignature = 0x04034b50;
const uint32_t kCentralSignature = 0x02014b50;
const uint32_t kDescriptorSignature = 0x08074b50;
const uint32_t kEndSignature = 0x06054b50;
const uint32_t kZip64EndSignature = 0x06064b50;
const uint32_t kZip64LocatorSignature = 0x07064b50;

const int kLocalLength = 30;
const int kCentralLength = 46;
const int kEndLength = 22;
const int kZip64EndLength = 56;
const int kZip64LocatorLength = 20;

// A 32-bit size or offset, or a 16-bit count, this value or larger is kept
// in the ZIP64 fields instead.
const uint32_t kZip64Marker = 0xffffffff;
const uint16_t kZip64CountMarker = 0xffff;
const int kZip64ExtraId = 0x0001;
// "Version needed to extract" of an entry or archive that uses ZIP64.
const int kZip64Version = 45;

// Fields of the local header, by offset.
const int kLocalFlags = 6, kLocalMethod = 8, kLocalCrc = 14,
          kLocalCompressed = 18, kLocalSize = 22, kLocalNameLength = 26,
          kLocalExtraLength = 28;
// Fields of the central directory header, by offset.
const int kCentralVersionNeeded = 6, kCentralFlags = 8, kCentralMethod = 10,
          kCentralCrc = 16, kCentralCompressed = 20, kCentralSize = 24,
          kCentralNameLength = 28, kCentralExtraLength = 30,
          kCentralCommentLength = 32, kCentralDisk = 34,
          kCentralLocalOffset = 42;

// General-purpose flag bits.
const int kFlagEncrypted = 1 << 0;
const int kFlagDescriptor = 1 << 3;
const int kFlagUtf8 = 1 << 11;

const int kMethodStored = 0;
const int kMethodDeflated = 8;

inline uint32_t get2(const unsigned char* p) {
  return p[0] | (uint32_t)p[1] << 8;
}
inline uint32_t get4(const unsigned char* p) {
  return get2(p) | get2(p + 2) << 16;
}
inline uint64_t get8(const unsigned char* p) {
  return get4(p) | (uint64_t)get4(p + 4) << 32;
}

inline void put2(std::string* out, uint32_t v) {
  out->push_back((char)(v & 0xff));
  out->push_back((char)(v >> 8 & 0xff));
}
inline void put4(std::string* out, uint32_t v) {
  put2(out, v & 0xffff);
  put2(out, v >> 16);
}
inline void put8(std::string* out, uint64_t v) {
  put4(out, (uint32_t)v);
  put4(out, (uint32_t)(v >> 32));
}
// Overwrites the 2 or 4 bytes at `offset` of `out`.
inline void set2(std::string* out, size_t offset, uint32_t v) {
  (*out)[offset] = (char)(v & 0xff);
  (*out)[offset + 1] = (char)(v >> 8 & 0xff);
}
inline void set4(std::string* out, size_t offset, uint32_t v) {
  set2(out, offset, v & 0xffff);
  set2(out, offset + 2, v >> 16);
}

}  // namespace zipFormat

#endif
