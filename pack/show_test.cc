#include "pack/show.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/testSupport.h"

TEST(readCarriedDirectives, readsTheCommentAsTheLauncherDoes) {
  scratchDirectory dir;
  std::string emptyArchive = "PK\x05\x06" + std::string(18, '\0');
  writeFile(dir / "packed", "image" + emptyArchive.substr(0, 20) +
                                std::string("\x0e\x00", 2) +
                                std::string("mainclass a\n\0b", 14));
  EXPECT_EQ("mainclass a\n", readCarriedDirectives((dir / "packed").c_str()));

  writeFile(dir / "bare", "image" + emptyArchive);
  EXPECT_EQ(
      "'" + dir / "bare" +
          "' carries no directives: its archive comment is empty",
      thrownMessage([&] { readCarriedDirectives((dir / "bare").c_str()); }));
  writeFile(dir / "tiny", "#!/bin/sh\n");
  EXPECT_EQ(
      "'" + dir / "tiny" +
          "' carries no directives: it is too small to hold an archive",
      thrownMessage([&] { readCarriedDirectives((dir / "tiny").c_str()); }));
  writeFile(dir / "program", std::string(100, 'x'));
  EXPECT_EQ(
      "'" + dir / "program" +
          "' carries no directives: no archive comment ends it",
      thrownMessage([&] { readCarriedDirectives((dir / "program").c_str()); }));
}
