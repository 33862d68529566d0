/*
 * Hashes text with 64-bit FNV-1a, XORing in and then multiplying by each byte with unsigned
 * wraparound, and formats the value as 16 zero-padded hex digits.
 */
#include "util/textHash.h"

#include <cstdio>

uint64_t fnv1aHash(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  // Reading bytes as unsigned keeps values above 127 from sign-extending into the hash.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string hashDigits(uint64_t hash) {
  char digits[17];
  snprintf(digits, sizeof digits, "%016llx", (unsigned long long)hash);
  return digits;
}

std::string hashText(const std::string& text) {
  return hashDigits(fnv1aHash(text));
}
