/*
 * Prepares configuration text for reading and for messages: it skips a leading UTF-8 byte-order
 * mark, and it copies text with every byte outside printable ASCII written as \x and two hex
 * digits and each backslash doubled.
 */
#include "config/sourceText.h"

#include <string>

#include "util/strings.h"

char* skipByteOrderMark(char* text) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return text + 3;
  return text;
}

char* createVisibleText(const char* text) {
  static const char hexDigits[] = "0123456789ABCDEF";
  std::string visible;
  for (const char* at = text; *at; at++) {
    unsigned char byte = static_cast<unsigned char>(*at);
    if (byte == '\\') {
      visible += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      visible += static_cast<char>(byte);
    } else {
      visible += "\\x";
      // High nibble first, then low: 0x1B gives "\x1B".
      visible += hexDigits[byte >> 4];
      visible += hexDigits[byte & 0x0F];
    }
  }
  return createStringCopy(visible.c_str());
}
