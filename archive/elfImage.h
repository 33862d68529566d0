// Where an ELF image ends: the link editor writes the section header table
// last, so whatever follows it was appended (an application archive, a
// carried runtime).
#ifndef LAUNCHER_ARCHIVE_ELFIMAGE_H
#define LAUNCHER_ARCHIVE_ELFIMAGE_H

#include <cstddef>
#include <cstdint>

// The number of bytes of an ELF header that elfImageLength reads.
const size_t kElfHeaderLength = 64;

// The length of the ELF image whose first bytes are `header` (`length` of
// them; kElfHeaderLength are needed): where its section header table ends.
// 0 when the bytes are no little-endian ELF header or name no section
// table.
uint64_t elfImageLength(const unsigned char* header, size_t length);

#endif
