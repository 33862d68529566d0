/*
 * Checks the path, trimming, prefix, line and word helpers, and the dotted-number comparison,
 * against small tables of inputs and expected results.
 */
#include "util/pathText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(pathText, takesPathsApart) {
  struct {
    std::string path, directory, base, twoUp;
  } cases[] = {
      {"/a/b/c", "/a/b", "c", "/a"},
      {"/c", "/", "c", ""},
      {"c", ".", "c", ""},
      {"a/b/", "a/b", "", "a"},
  };
  for (const auto& c : cases) {
    // Labels any failure with the path of its case, since every case shares one set of
    // expectations.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.directory, directoryOf(c.path));
    EXPECT_EQ(c.base, baseName(c.path));
    // Two levels up, "/a/b/c" drops "c" and then "b" to leave "/a", while "/c" and "c" have too
    // few slashes and give "".
    EXPECT_EQ(c.twoUp, ancestorOf(c.path, 2));
  }
}

TEST(pathText, trimsOnlyTheGivenBlanks) {
  EXPECT_EQ("a b", trimmed(" \ta b\t ", " \t"));
  // The carriage return is not among the given blanks, so it stays.
  EXPECT_EQ("\ra b", trimmed("\ra b ", " \t"));
  EXPECT_EQ("", trimmed(" \t ", " \t"));
  EXPECT_TRUE(endsWith("x.jsa.ok", ".ok"));
  EXPECT_FALSE(endsWith("ok", ".ok"));
  EXPECT_TRUE(startsWith("runtime-1a2b", "runtime-"));
  // An empty prefix matches any text.
  EXPECT_TRUE(startsWith("x", ""));
  EXPECT_FALSE(startsWith("runtime", "runtime-"));
  EXPECT_FALSE(startsWith("-XX:+AOT", "-Xshare"));
}

TEST(pathText, splitsLinesAtEveryKindOfTerminator) {
  typedef std::vector<std::string> lines;
  EXPECT_EQ(lines{}, textLines(""));
  EXPECT_EQ((lines{"a", "b", "c", "d"}), textLines("a\r\nb\nc\rd"));
  // The blank line between the two LFs is kept, but the trailing LF adds no line.
  EXPECT_EQ((lines{"a", "", "b"}), textLines("a\n\nb\n"));
  EXPECT_EQ((lines{"a", ""}), textLines("a\r\n\r\n"));
  // Two lone CRs end two empty lines before "a"; they are not joined as one CR LF pair.
  EXPECT_EQ((lines{"", "", "a"}), textLines("\r\ra"));
}

TEST(pathText, splitsWordsAtEveryKindOfBlank) {
  typedef std::vector<std::string> list;
  EXPECT_EQ(list{}, words(""));
  EXPECT_EQ(list{}, words(" \t\r\n\f"));
  EXPECT_EQ((list{"a", "bc", "d"}), words("  a\tbc \r\n\fd"));
  EXPECT_EQ((list{"-Xmx1g"}), words("-Xmx1g"));
}

TEST(pathText, comparesDottedNumbersAsNumbers) {
  EXPECT_LT(compareDottedNumbers("2.9", "2.17"), 0);
  // Compared as numbers 34 is above 4, although "34" sorts before "4" as text.
  EXPECT_GT(compareDottedNumbers("2.34", "2.4"), 0);
  EXPECT_EQ(compareDottedNumbers("2.17", "2.17.0"), 0);
  EXPECT_LT(compareDottedNumbers("2.17", "2.17.1"), 0);
  EXPECT_GT(compareDottedNumbers("3", "2.41"), 0);
  // An empty string reads as component 0, so it equals "0".
  EXPECT_EQ(compareDottedNumbers("", "0"), 0);
}
