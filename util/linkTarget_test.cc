/*
 * Checks that each link's target comes back as written, whatever its length, and that a non-link
 * or missing path gives null.
 */
#include "util/linkTarget.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/testSupport.h"
#include "util/strings.h"

TEST(createLinkTarget, readsTheTargetAsWrittenWhateverItsLength) {
  scratchDirectory scratch;
  writeFile(scratch / "file", "");
  // 255 bytes fit the first 256-byte buffer with room to spare, 256 fill it and force one
  // doubling, and 4000 need four, up to 4096.
  const std::string targets[] = {
      "file",
      "../" + scratch.path().substr(1) + "/./file",  // not resolved
      "missing/dangling",
      // Around the first buffer's 256 bytes, and past several doublings.
      std::string(255, 'a'),
      std::string(256, 'b'),
      std::string(4000, 'c'),
  };
  int n = 0;
  for (const std::string& expected : targets) {
    SCOPED_TRACE(expected.size());
    std::string link = scratch / ("link" + std::to_string(n++));
    ASSERT_EQ(0, symlink(expected.c_str(), link.c_str()));
    ownedString target(createLinkTarget(link.c_str()));
    ASSERT_NE(nullptr, target.get());
    EXPECT_EQ(expected, target.get());
  }
  EXPECT_EQ(nullptr, ownedString(createLinkTarget((scratch / "file").c_str())));
  EXPECT_EQ(nullptr,
            ownedString(createLinkTarget((scratch / "missing").c_str())));
}
