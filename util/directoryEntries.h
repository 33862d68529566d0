// The entries of a directory, read whole before they are used: in byte
// order, whatever order the file system lists them in, "." and ".." left
// out, so that removing or adding entries while they are used cannot make
// the reading skip one.
#ifndef LAUNCHER_UTIL_DIRECTORYENTRIES_H
#define LAUNCHER_UTIL_DIRECTORYENTRIES_H

#include <string>
#include <vector>

struct directoryEntry {
  std::string name;
  // The listing's own type of the entry (DT_REG, DT_DIR, DT_LNK, ...), which
  // saves a status call per entry; DT_UNKNOWN where the file system does not
  // say.
  unsigned char type;
};

// Reads the entries of the directory open at `directoryFd`, through a
// descriptor of its own (the caller's stays open, at its position). False,
// with errno set and `entries` empty, when it cannot be read.
bool readDirectory(int directoryFd, std::vector<directoryEntry>* entries);

// The same for the directory `path` (links followed).
bool readDirectory(const std::string& path,
                   std::vector<directoryEntry>* entries);

// The names of the entries of the directory `path`, in byte order; none
// when it cannot be read.
std::vector<std::string> directoryNames(const std::string& path);

#endif
