#include "pack/debugSections.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/testSupport.h"

// Real ELF images: the built launcher (whose debug information, if any, the
// build keeps beside it) and copies that objcopy gave one more section,
// whole or cut short.
TEST(carriesDebugSections, findsDebugSectionsByName) {
  scratchDirectory dir;
  writeFile(dir / "section", std::string(64, 'd'));
  auto withSection = [&](const std::string& name) {
    std::string copy = dir / ("with" + name);
    runResult added =
        runProgram({"/usr/bin/objcopy", "--add-section",
                    name + "=" + (dir / "section"), LAUNCHER_UNIX, copy});
    EXPECT_EQ(0, added.status) << added.err;
    return readFile(copy);
  };
  std::string launcher = readFile(LAUNCHER_UNIX);
  std::string withDebugInfo = withSection(".debug_info");
  struct imageCase {
    const char* label;
    std::string image;
    bool debug;
  };
  const imageCase cases[] = {
      {"the built launcher", launcher, false},
      {".debug_info", withDebugInfo, true},
      {".zdebug_info", withSection(".zdebug_info"), true},
      {"a name that only contains debug", withSection(".note.debug"), false},
      // The section table lies at the end of the file.
      {"cut before its section table",
       withDebugInfo.substr(0, withDebugInfo.size() / 2), false},
      {"the file header alone", withDebugInfo.substr(0, 64), false},
      {"a script", "#!/bin/sh\n" + std::string(100, '#'), false},
      {"empty", "", false},
  };
  for (const imageCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.debug,
              carriesDebugSections(
                  reinterpret_cast<const unsigned char*>(c.image.data()),
                  c.image.size()));
  }
}
