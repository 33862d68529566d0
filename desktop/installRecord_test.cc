/*
 * Checks that a record survives writing and reading back, a space in a path included, and that
 * each line shape the writer never produces is refused with its line number.
 */
#include "desktop/installRecord.h"

#include <gtest/gtest.h>

#include "tests/support/testSupport.h"

TEST(installRecord, readsBackWhatItWrote) {
  installRecord record;
  record.files = {{"/d/applications/a.b.desktop", "0123456789abcdef"},
                  {"/d/icons/my dir/a.b.png", "fedcba9876543210"}};
  record.directories = {"/d/icons", "/d/icons/my dir"};
  installRecord read = parseInstallRecord(createInstallRecord(record));
  ASSERT_EQ(2u, read.files.size());
  EXPECT_EQ("/d/icons/my dir/a.b.png", read.files[1].path);
  EXPECT_EQ("fedcba9876543210", read.files[1].hash);
  EXPECT_EQ(record.directories, read.directories);
}

TEST(installRecord, refusesWhatItNeverWrites) {
  const char* texts[] = {
      "file 0123456789abcdef relative/path\n",
      "file 0123456789ABCDEF /upper/case/hash\n",
      "file 0123 /short/hash\n",
      "dir relative\n",
      "dir /d\nremove /etc/passwd\n",
  };
  for (const char* text : texts)
    EXPECT_PRED2(contains, thrownMessage([&] { parseInstallRecord(text); }),
                 "the record is damaged at line")
        << text;
}
