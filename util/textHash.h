// A short, stable hash of a text: the names of what the launcher keeps in
// the user's cache (start-up caches, linked runtimes, the program's own
// directory) and the key of a carried runtime's index. Not a secret, and
// no defence against forgery: what it names is checked on its own.
#ifndef LAUNCHER_UTIL_TEXTHASH_H
#define LAUNCHER_UTIL_TEXTHASH_H

#include <cstdint>
#include <string>

// The 64-bit FNV-1a hash of the bytes of `text`.
uint64_t fnv1aHash(const std::string& text);

// fnv1aHash(text) as 16 lower-case hexadecimal digits.
std::string hashText(const std::string& text);

// `hash` as 16 lower-case hexadecimal digits.
std::string hashDigits(uint64_t hash);

#endif
