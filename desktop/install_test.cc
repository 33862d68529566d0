/*
 * Drives installDesktop and uninstallDesktop in a scratch data directory, with no desktop tool on
 * PATH, and compares directory trees before and after. The cases cover a full install and
 * uninstall, two programs sharing directories, a reinstall that drops an icon, an entry the user
 * edited, a failed write, the refusal of a record or directory that other users could change, and
 * an unsafe id.
 */
#include "desktop/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "tests/support/testSupport.h"
#include "util/directoryEntries.h"

namespace {

// Two PNG icons of 32 and 48 pixels and one file type, so an install writes an entry, two icon
// files and a MIME package.
carriedDesktop notes() {
  carriedDesktop desktop;
  desktop.appId = "com.example.Notes";
  desktop.appName = "Notes";
  desktop.icons.push_back({32, pngHeaderOf(32, 32)});
  desktop.icons.push_back({48, pngHeaderOf(48, 48)});
  desktop.fileTypes.push_back({"application/x-notes", {"*.notes"}, "Notes"});
  return desktop;
}

// Every path below `root`, relative, directories ending in "/", sorted.
void listTree(const std::string& root, const std::string& below,
              std::vector<std::string>* paths) {
  for (const std::string& name : directoryNames(root + below)) {
    std::string path = below + name;
    struct stat status;
    // lstat, not stat, so a symbolic link is listed as a file and never followed; a name that
    // vanished after the listing is skipped.
    if (lstat((root + path).c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      paths->push_back(path + "/");
      listTree(root, path + "/", paths);
    } else {
      paths->push_back(path);
    }
  }
}

std::vector<std::string> treeOf(const std::string& root) {
  std::vector<std::string> paths;
  // Starting at "/" makes every path begin with a slash, e.g. "/icons/hicolor/" for a directory
  // two levels down.
  listTree(root, "/", &paths);
  return paths;
}

// Runs `fn` with PATH holding no desktop tool, so that the databases stay
// as the test makes them.
void withoutTools(const std::function<void()>& fn) {
  std::string saved = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", "/nonexistent", 1);
  fn();
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace

TEST(install,
     writesTheEntryIconsAndTypesAndUninstallLeavesTheDirectoryAsBefore) {
  scratchDirectory dir;
  std::string data = dir / "share";
  mkdir(data.c_str(), 0755);
  // The install never writes this file, so matching this snapshot after uninstall means it stayed
  // while every directory the install made went.
  writeFile(data + "/applications-other.txt", "someone else's");
  std::vector<std::string> before = treeOf(data);
  withoutTools([&] {
    std::vector<std::string> lines =
        installDesktop(notes(), {"/opt/notes", true, "x.Main"}, data);
    // With no tool on PATH, each refresh becomes a note, and the icon cache's note comes last.
    EXPECT_PRED2(contains, lines.back(),
                 "note: gtk-update-icon-cache is not installed");
  });
  std::string entry =
      readFile(data + "/applications/com.example.Notes.desktop");
  EXPECT_PRED2(contains, entry, "Exec=/opt/notes +OPEN %F\n");
  EXPECT_EQ(pngHeaderOf(48, 48),
            readFile(data + "/icons/hicolor/48x48/apps/com.example.Notes.png"));
  EXPECT_EQ(pngHeaderOf(32, 32),
            readFile(data + "/icons/hicolor/32x32/apps/com.example.Notes.png"));
  EXPECT_PRED2(contains,
               readFile(data + "/mime/packages/com.example.Notes.xml"),
               "<glob pattern=\"*.notes\"/>");
  struct stat status;
  ASSERT_EQ(0, stat((data + "/applications/com.example.Notes.desktop").c_str(),
                    &status));
  // Masking with 07777 drops the file-type bits and keeps only the permission bits that install
  // sets.
  EXPECT_EQ(0644u, status.st_mode & 07777);

  withoutTools([&] { uninstallDesktop("com.example.Notes", data); });
  EXPECT_EQ(before, treeOf(data));
  // The uninstall took the record away, so a second uninstall finds nothing of the id.
  EXPECT_PRED2(contains, thrownMessage([&] {
                 uninstallDesktop("com.example.Notes", data);
               }),
               "'com.example.Notes' is not installed in");
}

TEST(install, theLastOfTwoProgramsRemovedTakesTheDirectoriesTheFirstMade) {
  scratchDirectory dir;
  std::string data = dir / "share";
  carriedDesktop tool;
  tool.appId = "org.example.Tool";
  tool.terminal = true;
  withoutTools([&] {
    // The tool, installed first, makes the data directory and the directories its entry and record
    // need; removing it first leaves them holding Notes' files, so they pass into Notes' record.
    installDesktop(tool, {"/opt/tool", false, ""}, data);
    installDesktop(notes(), {"/opt/notes", false, ""}, data);
    uninstallDesktop("org.example.Tool", data);
    EXPECT_TRUE(fileExists(data + "/applications/com.example.Notes.desktop"));
    uninstallDesktop("com.example.Notes", data);
  });
  // Removing Notes last takes those handed-over directories and the data directory itself, which
  // the first install made.
  EXPECT_FALSE(fileExists(data)) << testing::PrintToString(treeOf(data));
}

TEST(install, againAfterAMoveUpdatesTheEntryAndDropsWhatItNoLongerWrites) {
  scratchDirectory dir;
  std::string data = dir / "share";
  withoutTools([&] {
    installDesktop(notes(), {"/opt/notes", false, ""}, data);
    carriedDesktop newer = notes();
    newer.icons.erase(newer.icons.begin());  // the 32-pixel icon goes
    std::vector<std::string> lines =
        installDesktop(newer, {"/srv/notes 2", false, ""}, data);
    EXPECT_NE(lines.end(),
              std::find(lines.begin(), lines.end(),
                        "removed " + data +
                            "/icons/hicolor/32x32/apps/com.example.Notes.png"));
  });
  EXPECT_PRED2(contains,
               readFile(data + "/applications/com.example.Notes.desktop"),
               "Exec=\"/srv/notes 2\" %F\n");
  // The first install made the 32x32 directory, and dropping the icon leaves it empty, so it goes
  // too.
  EXPECT_FALSE(fileExists(data + "/icons/hicolor/32x32"));
  withoutTools([&] { uninstallDesktop("com.example.Notes", data); });
  EXPECT_FALSE(fileExists(data));
}

TEST(install, uninstallKeepsAnEntryThatTheUserChanged) {
  scratchDirectory dir;
  std::string data = dir / "share";
  std::string entry = data + "/applications/com.example.Notes.desktop";
  withoutTools([&] {
    installDesktop(notes(), {"/opt/notes", false, ""}, data);
    // Appending a line changes the content, so its hash no longer matches the one in the record.
    writeFile(entry, readFile(entry) + "NoDisplay=true\n");
    std::vector<std::string> lines =
        uninstallDesktop("com.example.Notes", data);
    EXPECT_NE(
        lines.end(),
        std::find(lines.begin(), lines.end(),
                  "kept " + entry + ": it was changed since it was written"));
  });
  EXPECT_PRED2(contains, readFile(entry), "NoDisplay=true\n");
  // Only the changed file is kept; the MIME package, still as written, is removed.
  EXPECT_FALSE(fileExists(data + "/mime/packages/com.example.Notes.xml"));
}

TEST(install, aFailedWriteNamesTheFileLeavesNoPartAndStaysRemovable) {
  scratchDirectory dir;
  std::string data = dir / "share";
  // Where the larger icon should be, a directory: the entry and the smaller
  // icon are written, the larger one is not.
  std::string inTheWay =
      data + "/icons/hicolor/48x48/apps/com.example.Notes.png";
  // The test makes this path and its parents itself, so none of them is in the record and
  // uninstall leaves them.
  std::filesystem::create_directories(inTheWay);
  withoutTools([&] {
    EXPECT_PRED2(contains, thrownMessage([&] {
                   installDesktop(notes(), {"/opt/notes", false, ""}, data);
                 }),
                 "Unable to write '" + inTheWay + "'");
  });
  // The entry was written before the failure, so it is in place and in the record.
  EXPECT_TRUE(fileExists(data + "/applications/com.example.Notes.desktop"));
  for (const std::string& path : treeOf(data))
    EXPECT_FALSE(contains(path, ".desktop.")) << path;  // no temporary left
  withoutTools([&] { uninstallDesktop("com.example.Notes", data); });
  // Only the directories the test made are left; the entry, the 32-pixel icon and the directories
  // the install made for them are gone.
  EXPECT_EQ((std::vector<std::string>{
                "/icons/", "/icons/hicolor/", "/icons/hicolor/48x48/",
                "/icons/hicolor/48x48/apps/",
                "/icons/hicolor/48x48/apps/com.example.Notes.png/"}),
            treeOf(data));
}

TEST(install, refusesARecordThatAnotherUserCouldHaveWritten) {
  scratchDirectory dir;
  std::string data = dir / "share";
  withoutTools([&] {
    installDesktop(notes(), {"/opt/notes", false, ""}, data);
  });
  std::string record = installRecordPath(data, "com.example.Notes");
  // Mode 0666 lets any user write the record, so uninstall refuses it before removing anything.
  chmod(record.c_str(), 0666);
  EXPECT_PRED2(contains, thrownMessage([&] {
                 uninstallDesktop("com.example.Notes", data);
               }),
               "Refusing the install record '" + record + "'");
  EXPECT_TRUE(fileExists(data + "/applications/com.example.Notes.desktop"));
}

// A data directory in a directory that another user may write: she could
// put her own record (and so her choice of files to remove) in place of
// the user's. Neither install nor uninstall touches anything there.
TEST(install, refusesADataDirectoryThatAnotherUserCouldChange) {
  scratchDirectory dir;
  mkdir((dir / "open").c_str(), 0755);
  std::string data = dir / "open/share";
  withoutTools([&] {
    installDesktop(notes(), {"/opt/notes", false, ""}, data);
  });
  // The directory is opened only after the install, so the record and files exist and only the
  // refusal keeps them.
  chmod((dir / "open").c_str(), 0777);
  const std::string refused = "Refusing the data directory '" + data + "': '" +
                              dir / "open" + "' is writable by other users";
  std::vector<std::string> before = treeOf(data);
  EXPECT_EQ(refused, thrownMessage(
                         [&] { uninstallDesktop("com.example.Notes", data); }));
  EXPECT_EQ(refused, thrownMessage([&] {
              installDesktop(notes(), {"/opt/notes", false, ""}, data);
            }));
  EXPECT_EQ(before, treeOf(data));
  // A directory below it that others may write is refused too.
  chmod((dir / "open").c_str(), 0755);
  chmod((data + "/applications").c_str(), 0777);
  EXPECT_PRED2(contains, thrownMessage([&] {
                 uninstallDesktop("com.example.Notes", data);
               }),
               "'" + data + "/applications' is writable by other users");
  // The check comes before any removal, so the entry is still there.
  EXPECT_TRUE(fileExists(data + "/applications/com.example.Notes.desktop"));
}

TEST(install, refusesAnIdThatIsNoSafeFileName) {
  scratchDirectory dir;
  carriedDesktop desktop = notes();
  // An id holding "/" and ".." would name files outside the data directory; it is refused before
  // anything is made, the data directory included.
  desktop.appId = "../../etc.x";
  EXPECT_PRED2(contains, thrownMessage([&] {
                 installDesktop(desktop, {"/opt/notes", false, ""}, dir / "d");
               }),
               "no valid application id");
  EXPECT_FALSE(fileExists(dir / "d"));
}
