/*
 * Table-driven tests that hold the manifest code to the way Java reads a manifest.
 * findManifestAttribute is checked across line ends, continuations, letter case and sections.
 * Every manifest that createMultiReleaseManifest or createManifestWithAttribute makes is read back
 * through isMultiRelease, readJavaManifest and findManifestAttribute, so writer and reader must
 * agree. readJavaManifest is checked for the exact problem text, the line number it names and
 * whether the main section fails. SCOPED_TRACE tags each failed expectation with its case's label.
 */
#include "archive/manifest.h"

#include <gtest/gtest.h>

namespace {

TEST(findManifestAttribute, readsTheMainSection) {
  struct attributeCase {
    const char* label;
    std::string manifest;
    std::optional<std::string> expected;
  };
  // A continuation drops only its first space, so "a.\n  B" reads "a. B". The blanks after ": "
  // stay in the value until findManifestAttribute trims spaces and tabs. A line that begins with a
  // space only continues the value before it, however much it looks like a header. Only the main
  // section counts, and a last line without its break is never seen.
  const attributeCase cases[] = {
      {"LF", "Manifest-Version: 1.0\nMain-Class: a.B\n", "a.B"},
      {"CR LF", "Manifest-Version: 1.0\r\nMain-Class: a.B\r\n\r\n", "a.B"},
      {"CR", "Manifest-Version: 1.0\rMain-Class: a.B\r", "a.B"},
      // Java never sees a last line that lacks its line break.
      {"no final line break", "Main-Class: a.B", std::nullopt},
      {"the last of several counts", "Main-Class: a.A\nMAIN-CLASS: b.B\n",
       "b.B"},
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
    // Every case asks for "Main-Class"; names compare whole, so "Main-Class-Path" does not match.
    EXPECT_EQ(c.expected, findManifestAttribute(c.manifest, "Main-Class"));
  }
}

TEST(createMultiReleaseManifest, saysSoInTheMainSection) {
  struct manifestCase {
    const char* label;
    std::string manifest;
    std::string expected;
  };
  // Where the manifest has no line break to copy (it is empty, or its only line lacks one), the
  // new lines and the patched last line end in CR LF. The lower-case "multi-release" and its
  // continuation " se" go as one attribute. The new header, spelt as given, takes their place
  // before Main-Class. A new attribute lands before the empty line that ends the main section.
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
    // What was made must also pass isMultiRelease, which needs the text "Multi-Release: true" and
    // a main section read without failure.
    EXPECT_TRUE(isMultiRelease(made));
  }
}

// An attribute set or removed the way Java reads it back: every copy of
// it in the main section goes with its continuation lines, entry sections
// are not touched, and a long value is continued on lines of 72 bytes.
TEST(createManifestWithAttribute, setsOrRemovesItInTheMainSection) {
  // With "Class-Path: " the header is 12 + 97 = 109 bytes. The first line takes 72 of them (60 of
  // the value, ending at "lib/another-library-2"), and one continuation line carries a space and
  // the remaining 37.
  const std::string longValue =
      "lib/a-library-with-a-long-name-1.0.jar lib/another-library-2.0.jar "
      "/usr/share/java/xercesImpl.jar";
  struct attributeCase {
    const char* label;
    std::string manifest;
    std::optional<std::string> value;
    std::string expected;
  };
  // Only the main section is edited, so the entry section's Class-Path stays and
  // findManifestAttribute still answers nothing. Matching ignores case but needs a colon right
  // after the name: "class-path" is a copy, "Class-Paths" is not.
  const attributeCase cases[] = {
      {"removed with its continuation, an entry section's kept",
       "Manifest-Version: 1.0\r\nClass-Path: a.jar b\r\n .jar\r\nMain-Class: "
       "a.B\r\n\r\nName: x\r\nClass-Path: y\r\n\r\n",
       std::nullopt,
       "Manifest-Version: 1.0\r\nMain-Class: a.B\r\n\r\nName: x\r\nClass-Path: "
       "y\r\n\r\n"},
      {"every copy removed, the first's place taken",
       "class-path: a.jar\nMain-Class: a.B\nClass-Path: b.jar\n",
       std::string("c.jar"), "Class-Path: c.jar\nMain-Class: a.B\n"},
      {"a name that only starts the same is kept", "Class-Paths: x\n",
       std::nullopt, "Class-Paths: x\n"},
      {"absent and nothing to set", "Manifest-Version: 1.0\n", std::nullopt,
       "Manifest-Version: 1.0\n"},
      {"a long value continued", "Manifest-Version: 1.0\r\n\r\n", longValue,
       "Manifest-Version: 1.0\r\nClass-Path: lib/a-library-with-a-long-name-1.0"
       ".jar lib/another-library-2\r\n .0.jar "
       "/usr/share/java/xercesImpl.jar\r\n"
       "\r\n"},
  };
  for (const attributeCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string made =
        createManifestWithAttribute(c.manifest, "Class-Path", c.value);
    EXPECT_EQ(c.expected, made);
    // Every result must read with no problem, so the writer may produce no line that Java refuses
    // or loses.
    EXPECT_EQ("", readJavaManifest(made).problem);
    // Reading back gives exactly the value set, or nothing once every copy is removed.
    EXPECT_EQ(c.value, findManifestAttribute(made, "Class-Path"));
  }
}

TEST(isMultiRelease, answersAsJavaDoes) {
  struct releaseCase {
    const char* label;
    std::string manifest;
    bool multiRelease;
  };
  // The first test is a text search for "multi-release: true" regardless of letter case. Two
  // spaces, or a value split by a continuation, fail there before any reading. A value that passes
  // must still be exactly four letters, so "true " fails. Only a failure inside the main section
  // spoils the answer; an unreadable entry section after it leaves true. A single line without its
  // break is never read, so no attribute is found.
  const releaseCase cases[] = {
      {"true", "Manifest-Version: 1.0\r\nMulti-Release: true\r\n\r\n", true},
      {"letter case aside", "multi-release: TRUE\n", true},
      {"false", "Multi-Release: false\n", false},
      {"only in an entry section",
       "Manifest-Version: 1.0\n\nName: a/\nMulti-Release: true\n", false},
      // Java matches the text "multi-release: true" first, then reads the
      // value as it is.
      {"two spaces", "Multi-Release:  true\n", false},
      {"a blank after the value", "Multi-Release: true \n", false},
      {"value continued", "Multi-Release: tr\n ue\n", false},
      {"the last of two counts", "Multi-Release: true\nMulti-Release: no\n",
       false},
      {"the last of two counts, true",
       "Multi-Release: no\nMulti-Release: true\n", true},
      {"a main section Java cannot read", "Multi-Release: true\nno header\n",
       false},
      {"an entry section Java cannot read", "Multi-Release: true\n\nno name\n",
       true},
      {"the last line lacks its line break", "Multi-Release: true", false},
  };
  for (const releaseCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.multiRelease, isMultiRelease(c.manifest));
  }
}

TEST(readJavaManifest, findsTheLineJavaRefusesOrLoses) {
  // A line of `length` bytes before its line break `end`.
  auto line = [](size_t length, const std::string& end) {
    // "X-Long: " is 8 bytes, so the x's make the line exactly `length` bytes before `end`;
    // `length` must be at least 8.
    return "X-Long: " + std::string(length - 8, 'x') + end;
  };
  struct readCase {
    const char* label;
    std::string manifest;
    std::string problem;  // "" when Java reads it whole
    bool mainSectionFails;
  };
  // Java's 512-byte buffer holds the line together with its break. 510 + CR LF and 511 + LF fit;
  // 511 + CR LF and 512 + LF make 513 and are refused. A bad name is reported on the line that
  // began the attribute, once the next line shows it is complete. A continuing last line without a
  // break drops its attribute unchecked, so "X.Y" goes unnoticed there.
  const readCase cases[] = {
      {"the jar tool's form",
       "Manifest-Version: 1.0\r\nMain-Class: a.B\r\nCreated-By: 17\r\n\r\n"
       "Name: a/B.class\r\nX-Digest: abc\r\n de\r\n\r\n",
       "", false},
      {"empty", "", "", false},
      {"only empty lines", "\n\r\n\r", "", false},
      {"a NUL in a value", std::string("Main-Class: a\0B\n", 16), "", false},
      // Java reads a line and its line break into 512 bytes.
      {"510 bytes and CR LF", "A: b\r\n" + line(510, "\r\n") + "C: d\r\n", "",
       false},
      {"511 bytes and CR LF", "A: b\r\n" + line(511, "\r\n") + "C: d\r\n",
       "line 2 is 513 bytes long with its line break, more than the 512 that "
       "Java reads",
       true},
      {"511 bytes and LF", line(511, "\n"), "", false},
      {"512 bytes and LF", line(512, "\n"),
       "line 1 is 513 bytes long with its line break, more than the 512 that "
       "Java reads",
       true},
      {"511 bytes and CR", line(511, "\r") + "A: b\r", "", false},
      {"too long in an entry section", "A: b\n\nName: c\n" + line(600, "\n"),
       "line 4 is 601 bytes long with its line break, more than the 512 that "
       "Java reads",
       false},
      {"long values are continued",
       "A: " + std::string(500, 'a') + "\n " + std::string(500, 'a') + "\n", "",
       false},
      {"no line break at the end", "A: b\nMain-Class: a.B",
       "line 2 does not end in a line break, so Java ignores it", false},
      // Java takes an attribute in when the next line does not continue
      // it: a last line without a line break that continues one drops it,
      // unchecked.
      {"an unchecked name continued by the lost last line", "A: b\nX.Y: c\n d",
       "line 3 does not end in a line break, so Java ignores it", false},
      {"a bad name before the lost last line", "A: b\nX.Y: c\nd",
       "line 2 names the attribute 'X.Y', but names are 1 to 70 letters, "
       "digits, '-' or '_'",
       true},
      {"a last line of 512 bytes without a line break", line(512, ""),
       "line 1 is 512 bytes long and lacks a line break: Java reads at most "
       "512 bytes, line break included",
       true},
      {"continuation first", " A: b\n",
       "line 1 begins with a space, which continues an attribute, but no "
       "attribute comes before it",
       true},
      {"continuation first in a section", "A: b\n\nName: c\n\n d\n",
       "line 5 begins a section without \"Name: \" after an empty line ended "
       "the main section",
       false},
      {"no space after the colon", "A: b\nMain-Class:a.B\n",
       "line 2 is no \"Name: value\" header (a name, a colon and a space)",
       true},
      {"no colon", "Main-Class a.B\n",
       "line 1 is no \"Name: value\" header (a name, a colon and a space)",
       true},
      {"colon at the end", "Main-Class:\n",
       "line 1 is no \"Name: value\" header (a name, a colon and a space)",
       true},
      {"a dot in the name", "X.Y: z\n",
       "line 1 names the attribute 'X.Y', but names are 1 to 70 letters, "
       "digits, '-' or '_'",
       true},
      {"an empty name", ": z\n",
       "line 1 names the attribute '', but names are 1 to 70 letters, digits, "
       "'-' or '_'",
       true},
      {"a name of 71 letters", std::string(71, 'n') + ": z\n",
       "line 1 names the attribute '" + std::string(71, 'n') +
           "', but names are 1 to 70 letters, digits, '-' or '_'",
       true},
      {"a name of 70 letters", std::string(70, 'n') + ": z\n", "", false},
      {"an entry section without a name", "A: b\n\nX-Y: z\n",
       "line 3 begins a section without \"Name: \" after an empty line ended "
       "the main section",
       false},
      {"a wrapped section name",
       "A: b\r\n\r\nname: a/very/long/\r\n path/\r\nC: "
       "d\r\n",
       "", false},
      {"a section name of one letter too few", "A: b\n\nName:\n",
       "line 3 begins a section without \"Name: \" after an empty line ended "
       "the main section",
       false},
  };
  for (const readCase& c : cases) {
    SCOPED_TRACE(c.label);
    javaManifest read = readJavaManifest(c.manifest);
    EXPECT_EQ(c.problem, read.problem);
    // mainSectionFails is true only when the failing line comes while still in the main section.
    // Failures after the first empty line leave it false.
    EXPECT_EQ(c.mainSectionFails, read.mainSectionFails);
  }
  // Values are kept as Java holds them. The separator consumes a single space, so "X-A:  c" gives
  // " c". The continuation's trailing blank stays in "a.B ". X-B belongs to an entry section and
  // is left out.
  javaManifest read = readJavaManifest(
      "Main-Class: a.\r\n B \r\nX-A:  c\r\n\r\nName: d\r\nX-B: e\r\n");
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                {"Main-Class", "a.B "}, {"X-A", " c"}}),
            read.mainAttributes);
  // The last line " B" lacks its break and continues Main-Class, so both are lost and only A
  // remains.
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"A", "b"}}),
            readJavaManifest("A: b\nMain-Class: a.\n B").mainAttributes);
}

}  // namespace
