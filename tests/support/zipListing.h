// An archive as an independent ZIP library reads it: the check that what
// launcher-pack writes is a valid archive for every reader, not only for
// its own.
#ifndef LAUNCHER_TESTS_SUPPORT_ZIPLISTING_H
#define LAUNCHER_TESTS_SUPPORT_ZIPLISTING_H

#include <string>
#include <vector>

struct zipListing {
  // Empty when the archive opened with its consistency checks and every
  // entry read back whole, its CRC checked; else what failed.
  std::string error;
  std::vector<std::string> names;     // in central directory order
  std::vector<std::string> contents;  // the same order
  std::string comment;                // the archive comment

  // The content of the entry `name`, or "<absent>".
  std::string content(const std::string& name) const;
};

zipListing listArchive(const std::string& path);

#endif
