/*
 * Tests both readers of directory entries on a scratch directory: names come sorted as bytes with
 * only "." and ".." dropped, listed types match what was made, and a failed read leaves the vector
 * empty.
 */
#include "util/directoryEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/testSupport.h"
#include "util/fileHandles.h"

namespace {

// Keeps only the names, so that both readers are compared against one expected list.
std::vector<std::string> namesOf(const std::vector<directoryEntry>& entries) {
  std::vector<std::string> names;
  for (const directoryEntry& entry : entries) names.push_back(entry.name);
  return names;
}

}  // namespace

// Whatever order the file system keeps, the names come in byte order,
// without "." and "..", each with the kind the listing gives.
TEST(directoryEntries, listsEveryNameInByteOrder) {
  scratchDirectory dir;
  for (const char* name : {"b", "a", "B", ".hidden", "\xc3\xa9", "a.jar"})
    writeFile(dir / name, "x");
  ASSERT_EQ(0, mkdir((dir / "sub").c_str(), 0700));
  ASSERT_EQ(0, symlink("a", (dir / "link").c_str()));
  // Byte order puts ".hidden" first and the uppercase "B" before every lowercase name; "a"
  // precedes "a.jar" as its prefix.
  std::vector<std::string> expected = {".hidden", "B",    "a",   "a.jar",
                                       "b",       "link", "sub", "\xc3\xa9"};
  EXPECT_EQ(expected, directoryNames(dir.path()));

  fileDescriptor fd(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  std::vector<directoryEntry> entries;
  ASSERT_TRUE(readDirectory(fd.get(), &entries));
  EXPECT_EQ(expected, namesOf(entries));
  for (const directoryEntry& entry : entries) {
    unsigned char kind = entry.name == "sub"    ? DT_DIR
                         : entry.name == "link" ? DT_LNK
                                                : DT_REG;
    // Types are checked only where the file system fills them in, since a listing may give
    // DT_UNKNOWN for every entry.
    if (entry.type != DT_UNKNOWN) {
      EXPECT_EQ(kind, entry.type) << entry.name;
    }
  }
  // The caller's descriptor stays open and can be read again.
  ASSERT_TRUE(readDirectory(fd.get(), &entries));
  EXPECT_EQ(expected, namesOf(entries));
}

TEST(directoryEntries, anUnreadableDirectoryHasNone) {
  scratchDirectory dir;
  writeFile(dir / "file", "x");
  // Prefilled so that the failed reads below must clear it.
  std::vector<directoryEntry> entries = {{"left", DT_REG}};
  EXPECT_FALSE(readDirectory(dir / "missing", &entries));
  EXPECT_TRUE(entries.empty());
  // A regular file is no directory, so opendir fails on it.
  EXPECT_FALSE(readDirectory(dir / "file", &entries));
  EXPECT_EQ(std::vector<std::string>(), directoryNames(dir / "missing"));
  EXPECT_FALSE(readDirectory(-1, &entries));
}
