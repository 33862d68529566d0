// Finds the comment of a ZIP archive that ends a file: the configuration
// carried by a launcher with the application's archive appended to it.
#ifndef LAUNCHER_ARCHIVE_ZIPCOMMENT_H
#define LAUNCHER_ARCHIVE_ZIPCOMMENT_H

#include <cstdint>

// Returns a new string holding the comment of the end-of-central-directory
// record whose comment ends exactly at the end of the file at `path`
// (borrowed), "" for an empty comment, or null when there is none. Only the
// file's last 65,557 bytes can hold such a record (a comment is at most
// 65,535 bytes); they are read and searched backwards, 4 KiB at a time,
// so a record near the end costs one read. An ELF image that ends where its
// section header table ends has nothing appended and so no record; that is
// checked after the first 4 KiB, so that a launcher image alone costs two
// reads, not sixteen. Throws "Zip file size is
// unreasonably small" for a file shorter than 22 bytes, "Unable to open
// '%s'" when it cannot be opened or is not a regular file, and "Unable to
// read '%s': <reason>" when reading fails.
char* getZipComment(const char* path);

// Returns the offset of the end record that getZipComment reads, or -1 when
// the file has none (also when it is shorter than 22 bytes). Throws as
// getZipComment does, but never for a short file.
int64_t findEndRecord(const char* path);

#endif
