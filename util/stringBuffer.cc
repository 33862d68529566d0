/*
 * Holds bytes in a new[] buffer with no terminator. The char and C-string appends funnel into
 * append(s, n), which calls extend only when the content would overflow. createString copies the
 * content out with a NUL. appendUnicode splits its input into runs of printable bytes and escapes,
 * and adds both through the same append.
 */
#include "util/stringBuffer.h"

#include <cstring>

stringBuffer::stringBuffer() : capacity(0), length(0), buffer(nullptr) {}

stringBuffer::~stringBuffer() { delete[] buffer; }

void stringBuffer::clear() { length = 0; }

void stringBuffer::extend(int n) {
  int grow = n < 256 ? 256 : n;
  // The new size adds to the old capacity, so the content up to `length` is copied across
  // unchanged.
  char* grown = new char[capacity + grow];
  if (buffer) {
    memcpy(grown, buffer, length);
    delete[] buffer;
  }
  buffer = grown;
  capacity += grow;
}

void stringBuffer::append(char c) { append(&c, 1); }

void stringBuffer::append(const char* s) { append(s, (int)strlen(s)); }

void stringBuffer::append(const char* s, int n) {
  // Growing by at least the current capacity keeps a long series of
  // appends linear: each byte is copied a bounded number of times.
  int excess = length + n - capacity;
  // With 256 of 256 used, adding 257 gives an excess of 257, which beats 256, so extend(257) makes
  // 513. Adding 1 instead extends by the capacity, 256, to 512. On a new buffer an excess of 1 is
  // raised to 256 inside extend.
  if (excess > 0) extend(excess > capacity ? excess : capacity);
  if (n > 0) memcpy(buffer + length, s, n);
  length += n;
}

void stringBuffer::appendUnicode(const char* s) {
  static const char hex[] = "0123456789abcdef";
  // Read as signed, bytes 0x80 to 0xFF are negative and fail the > 31 test, so they are escaped.
  // 0x7F is 127 and stays as it is.
  const signed char* p = reinterpret_cast<const signed char*>(s);
  for (;;) {
    const signed char* run = p;
    while (*p > 31 && *p != '\\') p++;
    if (p > run) append(reinterpret_cast<const char*>(run), (int)(p - run));
    if (*p == 0) return;
    if (*p == '\\') {
      append("\\\\", 2);
    } else {
      unsigned char byte = (unsigned char)*p;
      char escape[6] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15]};
      append(escape, 6);
    }
    p++;
  }
}

char* stringBuffer::createString() const {
  char* result = new char[length + 1];
  // The copy is skipped at length 0, where the buffer may still be null.
  if (length > 0) memcpy(result, buffer, length);
  result[length] = 0;
  return result;
}
