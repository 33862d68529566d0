/*
 * Exercises the desktop checks of description.h: application ids, file-type values, icon files
 * written into a scratch directory, and whole requests. Each refused case is matched by a fragment
 * of the thrown message rather than its full text.
 */
#include "desktop/description.h"

#include <gtest/gtest.h>

#include "tests/support/testSupport.h"

TEST(description, takesApplicationIdsInReverseDnsForm) {
  for (const char* id : {"com.example.Notes", "a.b", "org.my-app.Tool_2"})
    EXPECT_TRUE(isApplicationId(id)) << id;
  // Each id breaks one rule: it is empty, has one part, an empty part, a leading or trailing dot,
  // or a part starting with a digit. The rest hold a slash, a space, a path-like part, or
  // non-ASCII bytes.
  for (const char* id :
       {"", "Notes", "com..Notes", ".com.x", "com.x.", "com.1x", "com/x.y",
        "com.x y", "../x.y", "com.ex\xc3\xa4mple"})
    EXPECT_FALSE(isApplicationId(id)) << id;
  // The two bytes of "a." plus 254 make 256, one over the 255-byte limit, though both parts are
  // valid.
  EXPECT_FALSE(isApplicationId("a." + std::string(254, 'b')));
}

TEST(description, readsAFileTypeWithItsPatternsAndDescription) {
  desktopFileType type =
      parseFileType("application/x-notes=*.notes,*.nts:Notes: a document");
  EXPECT_EQ("application/x-notes", type.mimeType);
  EXPECT_EQ((std::vector<std::string>{"*.notes", "*.nts"}), type.patterns);
  EXPECT_EQ("Notes: a document", type.description);
  // A value with no colon gives no description.
  EXPECT_EQ("", parseFileType("text/x-a=*.a").description);
}

// Each case is matched by the part of the message that names its fault. In "a/b=:text" the single
// pattern is empty, and in the last case the line break sits in the description.
TEST(description, refusesAFileTypeThatNamesNoTypeOrABadPattern) {
  struct {
    const char* value;
    const char* named;
  } cases[] = {
      {"application/x-notes", "is not MIME=PATTERN"},
      {"notes=*.notes", "'notes' is no MIME type"},
      {"a/b/c=*.x", "'a/b/c' is no MIME type"},
      {"a/b=dir/*.x", "the pattern 'dir/*.x'"},
      {"a/b=*.x,,*.y", "the pattern ''"},
      {"a/b=:text", "the pattern ''"},
      {"a/b=*.<x>", "the pattern '*.<x>'"},
      {"a/b=*.x:line\nbreak", "control byte"},
  };
  for (const auto& c : cases)
    EXPECT_PRED2(contains, thrownMessage([&] { parseFileType(c.value); }),
                 c.named)
        << c.value;
}

TEST(description, readsPngSizesAndAnSvgAndRefusesOtherIcons) {
  scratchDirectory dir;
  // pngHeaderOf builds a PNG header of the given sides; the expectations below show readPngSize
  // reading 48 from it.
  writeFile(dir / "48.png", pngHeaderOf(48, 48));
  writeFile(dir / "a.svg", "<?xml version=\"1.0\"?>\n<svg width=\"1\"/>");
  writeFile(dir / "wide.png", pngHeaderOf(64, 48));
  writeFile(dir / "8.png", pngHeaderOf(8, 8));
  writeFile(dir / "1024.png", pngHeaderOf(1024, 1024));
  // Name and content disagree in both fakes: a .png whose bytes are no PNG, and a .svg without
  // "<svg". Both are refused.
  writeFile(dir / "fake.png", "GIF89a, not a PNG at all");
  writeFile(dir / "fake.svg", "no drawing here");
  EXPECT_EQ(48u, readIconFile(dir / "48.png").size);
  // An SVG carries size 0.
  EXPECT_EQ(0u, readIconFile(dir / "a.svg").size);
  struct {
    const char* name;
    const char* named;
  } cases[] = {
      {"wide.png", "is 64x48 pixels"},
      {"8.png", "is 8x8 pixels"},
      {"1024.png", "is 1024x1024 pixels"},
      {"fake.png", "is neither a PNG image nor an SVG"},
      {"fake.svg", "is neither a PNG image nor an SVG"},
      {"missing.png", "cannot be read"},
  };
  for (const auto& c : cases)
    EXPECT_PRED2(contains, thrownMessage([&] { readIconFile(dir / c.name); }),
                 c.named)
        << c.name;
}

TEST(description, needsAnIdAndAMenuIconForAWindowedProgram) {
  scratchDirectory dir;
  writeFile(dir / "16.png", pngHeaderOf(16, 16));
  writeFile(dir / "48.png", pngHeaderOf(48, 48));
  writeFile(dir / "other48.png", pngHeaderOf(48, 48));
  desktopRequest none;
  // A default request has no id and is accepted as carrying nothing.
  EXPECT_EQ("", checkDesktopRequest(none).appId);

  struct {
    desktopRequest request;
    const char* named;
  } cases[] = {
      {{"", "Notes", "", "", {}, {}, false}, "need --app-id"},
      {{"", "", "", "", {}, {}, true}, "need --app-id"},
      {{"notes", "", "", "", {dir / "48.png"}, {}, false},
       "--app-id 'notes' is no application id"},
      {{"a.b", "", "", "", {}, {}, false}, "needs an --icon of 48 pixels"},
      {{"a.b", "", "", "", {dir / "16.png"}, {}, false},
       "needs an --icon of 48 pixels"},
      {{"a.b", "", "", "", {dir / "48.png", dir / "other48.png"}, {}, false},
       "another icon is of the same size"},
      {{"a.b", "", "", "Notes", {dir / "48.png"}, {}, false},
       "'Notes' is no registered"},
      {{"a.b", "Two\nlines", "", "", {dir / "48.png"}, {}, false},
       "without control bytes"},
      {{"a.b", "", "", "", {dir / "48.png"}, {"x"}, false},
       "is not MIME=PATTERN"},
  };
  // In order, the cases cover options without an id, a one-part id, no icon, only a 16-pixel icon,
  // and two 48-pixel PNGs. They also cover an unregistered category, a name with a line break, and
  // a file type with no "=".
  for (const auto& c : cases)
    EXPECT_PRED2(contains,
                 thrownMessage([&] { checkDesktopRequest(c.request); }),
                 c.named)
        << c.named;

  // A terminal program passes with no icon at all.
  desktopRequest tool{"org.example.tool", "", "", "", {}, {}, true};
  EXPECT_TRUE(checkDesktopRequest(tool).terminal);
  desktopRequest notes{"com.example.Notes",
                       "Notes",
                       "",
                       "Office;Viewer",
                       {dir / "16.png", dir / "48.png"},
                       {"application/x-notes=*.notes"},
                       false};
  carriedDesktop carried = checkDesktopRequest(notes);
  // The categories come back in checkCategories' form, ending in ";".
  EXPECT_EQ("Office;Viewer;", carried.categories);
  ASSERT_EQ(2u, carried.icons.size());
  // Icons keep their given order, and a 16-pixel icon is accepted beside a 48-pixel one.
  EXPECT_EQ(48u, carried.icons[1].size);
  ASSERT_EQ(1u, carried.fileTypes.size());
}
