/*
 * Keeps a count per folded path for one list, built from the list on the first contains and
 * updated by added and removed only after that.
 */
#include "launch/foldedCounts.h"

std::string foldedCounts::fold(const char* path) {
  // The same folding as strcasecmp in the C locale: ASCII letters only.
  std::string folded(path);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return folded;
}

void foldedCounts::added(const char* path) {
  if (built) counts[fold(path)]++;
}

void foldedCounts::removed(const char* path) {
  if (!built) return;
  auto entry = counts.find(fold(path));
  // An entry that drops to zero is erased, so contains sees only paths still held.
  if (entry != counts.end() && --entry->second == 0) counts.erase(entry);
}

bool foldedCounts::contains(const char* path) {
  if (!built) {
    for (int i = 0; i < list.size(); i++) counts[fold(list[i])]++;
    built = true;
  }
  return !counts.empty() && counts.count(fold(path)) > 0;
}
