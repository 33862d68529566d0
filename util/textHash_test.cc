#include "util/textHash.h"

#include <gtest/gtest.h>

// The published FNV-1a test vectors: names made from these hashes must
// stay the same from one version of the launcher to the next.
TEST(textHash, isFnv1aOfTheBytes) {
  struct {
    std::string text;
    std::string digits;
  } cases[] = {
      {"", "cbf29ce484222325"},
      {"a", "af63dc4c8601ec8c"},
      {"foobar", "85944171f73967e8"},
      {std::string("\0\xff", 2), "0831c907b4ea2b60"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.digits, hashText(c.text));
    EXPECT_EQ(c.digits, hashDigits(fnv1aHash(c.text)));
  }
}
