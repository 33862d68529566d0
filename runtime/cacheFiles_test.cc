#include "runtime/cacheFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/testSupport.h"

// An archive put in place removes the files of other keys, but not an
// archive that a launch holds in use while its Java maps it, nor that
// archive's check file: a later call removes them once they are let go.
TEST(cacheFiles, otherKeysGoUnlessARunningJavaHoldsTheirArchive) {
  scratchDirectory dir;
  const std::string own = "0000000000000001", held = "0000000000000002",
                    unused = "0000000000000003";
  for (const std::string& key : {own, held, unused}) {
    writeFile(dir / (key + ".jsa"), "archive", 0600);
    writeFile(dir / (key + ".jsa.ok"), "check", 0600);
  }
  writeFile(dir / (unused + ".failed"), "note", 0600);
  int holding = open((dir / (held + ".jsa")).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_LE(0, holding);
  ASSERT_EQ(0, flock(holding, LOCK_SH));

  removeOtherKeys(dir.path(), own);
  EXPECT_EQ((std::vector<std::string>{own + ".jsa", own + ".jsa.ok",
                                      held + ".jsa", held + ".jsa.ok"}),
            directoryEntries(dir.path()));

  close(holding);
  removeOtherKeys(dir.path(), own);
  EXPECT_EQ((std::vector<std::string>{own + ".jsa", own + ".jsa.ok"}),
            directoryEntries(dir.path()));
}
