/*
 * Checks checkCategories. Accepted lists come back with ';' after each name, and a trailing ';' is
 * not doubled. Each refused list fails with the part of its message that says why.
 */
#include "desktop/categories.h"

#include <gtest/gtest.h>

#include "tests/support/testSupport.h"

TEST(categories, areListedWithASemicolonAfterEachWhenRegistered) {
  EXPECT_EQ("Office;", checkCategories("Office"));
  EXPECT_EQ("Office;Viewer;", checkCategories("Office;Viewer;"));
  EXPECT_EQ("Viewer;Graphics;2DGraphics;",
            checkCategories("Viewer;Graphics;2DGraphics"));
}

TEST(categories, refuseTheUnknownTheEmptyAndAListWithoutAMainOne) {
  struct {
    const char* text;
    const char* named;
  } cases[] = {
      {"Office;Notes", "'Notes' is no registered"},
      {"office", "'office' is no registered"},
      {"Office;;Viewer", "holds an empty category"},
      {";", "holds an empty category"},
      // Reserved: valid only with OnlyShowIn, which the entry never has.
      {"Utility;TrayIcon", "'TrayIcon' is no registered"},
      {"Viewer;TextEditor", "names no main category"},
  };
  for (const auto& c : cases) {
    try {
      checkCategories(c.text);
      ADD_FAILURE() << c.text;
    } catch (char* message) {
      EXPECT_PRED2(contains, message, c.named) << c.text;
      delete[] message;
    }
  }
}
