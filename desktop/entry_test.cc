/*
 * Checks the desktop texts from entry.h against exact expected output. It covers Exec quoting, the
 * double escaping of an Exec value, the full entry of a windowed program, window class names and a
 * terminal program's entry. It also covers refusal of a path with a line break, and the MIME
 * package.
 */
#include "desktop/entry.h"

#include <gtest/gtest.h>

#include "tests/support/testSupport.h"

// Only arguments holding a reserved character get quotes, and "%" is doubled in both forms.
TEST(entry, quotesAnExecArgumentOnlyWhereItHoldsAReservedCharacter) {
  struct {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"/opt/notes/notes", "/opt/notes/notes"},
      {"/opt/my notes/notes", "\"/opt/my notes/notes\""},
      {"/opt/a\"b", "\"/opt/a\\\"b\""},
      {"/opt/$HOME/`x`", "\"/opt/\\$HOME/\\`x\\`\""},
      {"/opt/back\\slash", "\"/opt/back\\\\slash\""},
      {"/opt/50%/notes", "/opt/50%%/notes"},
      {"/opt/50% off/notes", "\"/opt/50%% off/notes\""},
      {"/opt/a;b", "\"/opt/a;b\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.quoted, quoteExecArgument(c.argument)) << c.argument;
}

TEST(entry, writesTheExecLineAsAStringValueWithItsBackslashesDoubled) {
  carriedDesktop desktop;
  desktop.appId = "com.example.Notes";
  std::string text =
      createDesktopEntry(desktop, {"/opt/a\\b c/notes", false, "x.Main"});
  // quoted: "/opt/a\\b c/notes"; as a string value each "\" doubled again
  EXPECT_PRED2(contains, text, "Exec=\"/opt/a\\\\\\\\b c/notes\" %F\n");
  EXPECT_PRED2(contains, text, "TryExec=/opt/a\\\\b c/notes\n");
}

TEST(entry, namesTheFilesTypesIconAndWindowClassOfTheProgram) {
  carriedDesktop desktop;
  desktop.appId = "com.example.Notes";
  desktop.appName = "Notes";
  desktop.comment = "Takes notes";
  desktop.categories = "Office;";
  // Any icon makes Icon= name the id; the icon's size and bytes do not appear in the entry.
  desktop.icons.push_back({48, "png"});
  desktop.fileTypes.push_back({"application/x-notes", {"*.notes"}, ""});
  // MimeType lists each type followed by ";". Patterns and descriptions go into the MIME package
  // instead.
  desktop.fileTypes.push_back({"text/x-nts", {"*.nts", "*.NTS"}, "Old"});
  EXPECT_EQ(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Notes\n"
      "Comment=Takes notes\n"
      "Exec=/opt/notes +OPEN %F\n"
      "TryExec=/opt/notes\n"
      "Icon=com.example.Notes\n"
      "Terminal=false\n"
      "Categories=Office;\n"
      "MimeType=application/x-notes;text/x-nts;\n"
      "StartupWMClass=com-example-notes-Main\n",
      createDesktopEntry(desktop,
                         {"/opt/notes", true, "com.example.notes.Main"}));
}

// Dots and slashes both become "-", and a name with neither is kept as it is.
TEST(entry, namesTheWindowClassAsTheToolkitDoesWhicheverFormTheClassIsIn) {
  EXPECT_EQ("org-gjt-sp-jedit-jEdit",
            toolkitWindowClass("org.gjt.sp.jedit.jEdit"));
  EXPECT_EQ("org-example-Main", toolkitWindowClass("org/example/Main"));
  EXPECT_EQ("Main", toolkitWindowClass("Main"));
}

TEST(entry, givesACommandLineProgramATerminalAndNoWindowClass) {
  carriedDesktop desktop;
  desktop.appId = "org.example.tool";
  desktop.terminal = true;
  // Name falls back to the id, and the main class "M" is ignored for a terminal program. With no
  // icons or file types, Icon= and MimeType= are absent.
  std::string text = createDesktopEntry(desktop, {"/usr/bin/t", false, "M"});
  EXPECT_PRED2(contains, text, "Name=org.example.tool\n");
  EXPECT_PRED2(contains, text, "Terminal=true\n");
  EXPECT_FALSE(contains(text, "StartupWMClass"));
  EXPECT_FALSE(contains(text, "Icon="));
  EXPECT_FALSE(contains(text, "MimeType="));
}

TEST(entry, refusesAProgramPathWithALineBreak) {
  carriedDesktop desktop;
  desktop.appId = "a.b";
  EXPECT_PRED2(contains, thrownMessage([&] {
                 // A line break would end the Exec line and start another key, so the control-byte
                 // check throws before any entry text exists.
                 createDesktopEntry(desktop, {"/opt/a\nExec=x", false, ""});
               }),
               "control byte");
}

TEST(entry, describesEachFileTypeInTheMimePackageWithItsTextEscaped) {
  carriedDesktop desktop;
  desktop.appId = "a.b";
  // With no file types the package is the empty string, not an empty mime-info element.
  EXPECT_EQ("", createMimePackage(desktop));
  desktop.fileTypes.push_back(
      {"application/x-notes", {"*.notes", "*.nts"}, "Notes & <more>"});
  desktop.fileTypes.push_back({"text/x-plain-notes", {"*.pn"}, ""});
  std::string xml = createMimePackage(desktop);
  EXPECT_PRED2(contains, xml,
               "  <mime-type type=\"application/x-notes\">\n"
               "    <comment>Notes &amp; &lt;more&gt;</comment>\n"
               "    <glob pattern=\"*.notes\"/>\n"
               "    <glob pattern=\"*.nts\"/>\n"
               "  </mime-type>\n");
  // An empty description falls back to the MIME type as the comment.
  EXPECT_PRED2(contains, xml, "<comment>text/x-plain-notes</comment>");
}
