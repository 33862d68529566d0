#include "util/programCacheSweep.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "tests/support/testSupport.h"
#include "util/privateDirectory.h"

namespace {

const time_t kDaySeconds = 24 * 60 * 60;

// Sets the modification time of `path` (not following a link) to `when`.
void setTime(const std::string& path, time_t when) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = when;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

time_t modified(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? status.st_mtime : 0;
}

}  // namespace

// The record is written when missing or naming another program, touched
// when it is a day old, and left alone within the day, so that a launch
// writes at most once a day.
TEST(programCacheSweep, recordsTheProgramAndItsUseOnceADay) {
  scratchDirectory dir;
  std::string record = dir / kProgramRecord;
  time_t now = time(nullptr);
  recordProgramUse(dir.path(), "/opt/app");
  EXPECT_EQ("/opt/app\n", readFile(record));
  struct stat status;
  ASSERT_EQ(0, lstat(record.c_str(), &status));
  EXPECT_EQ(0100600u, status.st_mode);

  setTime(record, now - 3600);
  recordProgramUse(dir.path(), "/opt/app");
  EXPECT_EQ(now - 3600, modified(record));

  setTime(record, now - 2 * kDaySeconds);
  recordProgramUse(dir.path(), "/opt/app");
  EXPECT_LE(now, modified(record));

  setTime(record, now - 3600);
  recordProgramUse(dir.path(), "/opt/moved/app");
  EXPECT_EQ("/opt/moved/app\n", readFile(record));
}

// The sweep takes only a directory of this layout (its name the one its
// record's path gives) whose program is gone and that nobody has used for
// 30 days and nobody holds; everything else in the cache directory stays,
// and no link is followed.
TEST(programCacheSweep, removesOnlyOldUnusedDirectoriesOfProgramsGone) {
  scratchDirectory dir;
  std::string root = dir / "cache";
  ASSERT_EQ(0, mkdir(root.c_str(), 0700));
  writeFile(dir / "present", "a program", 0755);
  time_t now = time(nullptr);
  struct sweepCase {
    const char* name;
    std::string program;  // the path its record names
    int age;              // days since its last use
    bool removed;
    std::string place;   // its name in the cache; "" for the program's
    bool record = true;  // it holds a record
    bool held = false;   // a file of a runtime of it is locked
  } cases[] = {
      {"gone for 31 days", "/nonexistent/a", 31, true, ""},
      {"gone for 29 days", "/nonexistent/b", 29, false, ""},
      {"its program is there", dir / "present", 31, false, ""},
      {"no record", "/nonexistent/c", 31, false, "", false},
      {"a name its record does not give", "/nonexistent/d", 31, false,
       "d-00000000"},
      {"a relative path in its record", "nonexistent/e", 31, false,
       "e-00000000"},
      {"held by a running Java", "/nonexistent/f", 31, false, "", true, true},
      {"the launch's own", "/nonexistent/g", 31, false, ""},
  };
  int holding = -1;
  for (sweepCase& c : cases) {
    if (c.place.empty()) c.place = programDirectoryName(c.program);
    std::string directory = root + "/" + c.place;
    ASSERT_EQ(0, mkdir(directory.c_str(), 0700));
    ASSERT_EQ(0, mkdir((directory + "/runtime-1").c_str(), 0700));
    writeFile(directory + "/runtime-1/.complete", "key\n", 0600);
    if (c.held) {
      holding = open((directory + "/runtime-1/.complete").c_str(),
                     O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(0, flock(holding, LOCK_SH));
    }
    if (!c.record) continue;
    writeFile(directory + "/" + kProgramRecord, c.program + "\n", 0600);
    setTime(directory + "/" + kProgramRecord, now - c.age * kDaySeconds);
  }
  // A link in the cache to a directory that would be swept is not
  // followed, and the directory it leads to stays.
  std::string elsewhere = dir / programDirectoryName("/nonexistent/h");
  ASSERT_EQ(0, mkdir(elsewhere.c_str(), 0700));
  writeFile(elsewhere + "/" + kProgramRecord, "/nonexistent/h\n", 0600);
  setTime(elsewhere + "/" + kProgramRecord, now - 31 * kDaySeconds);
  std::string link = root + "/" + programDirectoryName("/nonexistent/h");
  ASSERT_EQ(0, symlink(elsewhere.c_str(), link.c_str()));
  writeFile(root + "/a-file", "x", 0600);

  sweepOrphanedPrograms(root, cases[7].place, now);
  close(holding);
  for (const sweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!c.removed, fileExists(root + "/" + c.place));
  }
  struct stat status;
  EXPECT_EQ(0, lstat(link.c_str(), &status));
  EXPECT_TRUE(fileExists(elsewhere + "/" + kProgramRecord));
  EXPECT_TRUE(fileExists(root + "/a-file"));
}
