#include "runtime/cacheCreation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/cacheFiles.h"
#include "tests/support/testSupport.h"

// Whichever way a creation ends, it leaves no marker, list or partly made
// archive behind, and only the outcome it reached: a failure of its own
// is noted for the day's back-off, a dump stopped from outside is not.
TEST(cacheCreation, everyWayOutRemovesWhatItMade) {
  const std::string key = "0123456789abcdef";
  struct scenario {
    const char* name;
    bool archiveAlreadyMade;  // another creation finished before the claim
    const char* script;       // run with the archive's option as $2
    bool expectArchive;
    bool expectFailureNote;
  } scenarios[] = {
      {"claimed after another creation finished", true, "exit 0", true, false},
      {"the dump fails", false, "exit 3", false, true},
      {"the dump crashes", false, "kill -SEGV $$", false, true},
      // Stopped from outside, it says nothing about the archive: no note,
      // and the next launch tries again.
      {"the dump is killed", false, "kill -KILL $$", false, false},
      {"the dump ends on SIGTERM as Java does", false, "exit 143", false,
       false},
      {"the dump succeeds", false,
       "printf archive > \"${2#-XX:SharedArchiveFile=}\"", true, false},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    scratchDirectory dir;
    std::string finalFile = dir / (key + ".jsa");
    if (s.archiveAlreadyMade) {
      std::string made = finalFile + ".creating.1";
      writeFile(made, "finished archive", 0600);
      ASSERT_TRUE(installArchive(made, finalFile, dir.path(), key));
    }
    std::string list = dir / (key + ".classlist.creating.test");
    writeFile(list, "java/lang/Object id: 1\n", 0600);

    archiveCreation creation;
    creation.directory = dir.path();
    creation.key = key;
    creation.listFile = list;
    creation.command = {"/bin/sh", "-c", s.script, "sh"};
    startCreation(creation);
    // The creation removes its class list last.
    ASSERT_TRUE(waitFor([&] { return !fileExists(list); }));

    std::vector<std::string> expected;
    if (s.expectArchive) {
      expected.push_back(key + ".jsa");
      expected.push_back(key + ".jsa.ok");
    }
    if (s.expectFailureNote) expected.push_back(key + ".failed");
    EXPECT_EQ(directoryEntries(dir.path()), expected);
    if (s.expectArchive) {
      EXPECT_TRUE(isWhole(finalFile));
    }
  }
}
