/*
 * Checks the manifest functions on small texts with each line ending, continuations, letter case
 * and entry sections. Each table row runs under SCOPED_TRACE, so a failure names its label.
 */
#include "pack/manifest.h"

#include <gtest/gtest.h>

namespace {

TEST(findManifestAttribute, readsTheMainSection) {
  struct attributeCase {
    const char* label;
    std::string manifest;
    std::optional<std::string> expected;
  };
  // The last negative rows test the exact-name rule: the attribute only in an entry section, a
  // longer name sharing the prefix, and "Main-Class:" on a continuation line, which becomes part
  // of X-Note's value.
  const attributeCase cases[] = {
      {"LF", "Manifest-Version: 1.0\nMain-Class: a.B\n", "a.B"},
      {"CR LF", "Manifest-Version: 1.0\r\nMain-Class: a.B\r\n\r\n", "a.B"},
      {"CR", "Manifest-Version: 1.0\rMain-Class: a.B\r", "a.B"},
      {"no final line break", "Main-Class: a.B", "a.B"},
      {"continued", "Main-Class: com.example.ve\r\n ry.Long\r\n X\r\n",
       "com.example.very.LongX"},
      {"continuation keeps its further blanks", "Main-Class: a.\n  B\n",
       "a. B"},
      {"name in other case", "MAIN-CLASS: a.B\n", "a.B"},
      {"blanks around the value", "Main-Class:   a.B \t\n", "a.B"},
      {"only in an entry section",
       "Manifest-Version: 1.0\n\nName: a/B.class\nMain-Class: a.B\n",
       std::nullopt},
      {"longer name", "Main-Class-Path: a.B\n", std::nullopt},
      {"value line that looks like the name", "X-Note: see\n Main-Class: a.B\n",
       std::nullopt},
      {"empty manifest", "", std::nullopt},
  };
  for (const attributeCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.expected, findManifestAttribute(c.manifest, "Main-Class"));
  }
}

TEST(createMultiReleaseManifest, saysSoInTheMainSection) {
  struct manifestCase {
    const char* label;
    std::string manifest;
    std::string expected;
  };
  // With no line break to copy, the "a last line without its end" row gets CR LF both after the
  // old last line and after the added one. The "false replaced" row shows that the continuation "
  // se" goes away together with its attribute.
  const manifestCase cases[] = {
      {"added before the entry sections",
       "Manifest-Version: 1.0\r\nMain-Class: a.B\r\n\r\nName: a/B.class\r\n"
       "X: y\r\n\r\n",
       "Manifest-Version: 1.0\r\nMain-Class: a.B\r\nMulti-Release: true\r\n"
       "\r\nName: a/B.class\r\nX: y\r\n\r\n"},
      {"the manifest's own line ends", "Manifest-Version: 1.0\n",
       "Manifest-Version: 1.0\nMulti-Release: true\n"},
      {"a last line without its end", "Manifest-Version: 1.0",
       "Manifest-Version: 1.0\r\nMulti-Release: true\r\n"},
      {"false replaced, continuation included",
       "Manifest-Version: 1.0\nmulti-release: fal\n se\nMain-Class: a.B\n",
       "Manifest-Version: 1.0\nMulti-Release: true\nMain-Class: a.B\n"},
      {"empty", "", "Multi-Release: true\r\n"},
  };
  for (const manifestCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string made = createMultiReleaseManifest(c.manifest);
    EXPECT_EQ(c.expected, made);
    // Every result must read back as Multi-Release, which ties the writer to the reader.
    EXPECT_TRUE(isMultiRelease(made));
  }
  // An attribute after the first empty line belongs to an entry section and does not count. The
  // value compares without regard to case.
  EXPECT_FALSE(isMultiRelease("Manifest-Version: 1.0\n\nMulti-Release: true\n"));
  EXPECT_TRUE(isMultiRelease("Multi-Release: TRUE\n"));
}

}  // namespace
