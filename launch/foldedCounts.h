// How many entries of a path list compare equal to a given path, ignoring
// ASCII letter case as the path rules do: the index that lets the launch
// description tell whether a list holds an entry without scanning it, so
// that N path directives cost O(N) and not O(N^2).
//
// The index is built from its list the first time it is asked, and kept up
// to date from then on: a list that is never asked about (the class path of
// a configuration without boot or skip entries) costs nothing.
#ifndef LAUNCHER_LAUNCH_FOLDEDCOUNTS_H
#define LAUNCHER_LAUNCH_FOLDEDCOUNTS_H

#include <string>
#include <unordered_map>

#include "util/stringArray.h"

class foldedCounts {
 public:
  // Indexes `list` (borrowed; it must outlive the index), which changes
  // only together with calls of added and removed.
  explicit foldedCounts(const stringArray& list) : list(list) {}
  foldedCounts(const foldedCounts&) = delete;
  foldedCounts& operator=(const foldedCounts&) = delete;

  // Notes that `path` (borrowed) was appended to the list.
  void added(const char* path);
  // Notes that an entry equal to `path` was removed from the list.
  void removed(const char* path);
  // True when the list holds an entry equal to `path`.
  bool contains(const char* path);

 private:
  static std::string fold(const char* path);
  const stringArray& list;
  bool built = false;
  std::unordered_map<std::string, int> counts;
};

#endif
