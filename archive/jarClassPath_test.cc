#include "archive/jarClassPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testSupport.h"
#include "tests/support/zipCrafting.h"

// The Class-Path of a jar's main section, continuation lines joined and
// split at blanks; nothing for a jar without one and for what is no jar or
// a damaged one.
TEST(readJarClassPath, readsTheManifestsClassPath) {
  struct {
    const char* label;
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"continued and spaced",
       craftZip({{"META-INF/MANIFEST.MF",
                  "Manifest-Version: 1.0\r\nClass-Path: lib/a.jar  /opt/"
                  "b.j\r\n ar c.jar\r\nMain-Class: x.Main\r\n\r\n"
                  "Name: y/\r\nClass-Path: ignored.jar\r\n\r\n",
                  true}}),
       {"lib/a.jar", "/opt/b.jar", "c.jar"}},
      {"no attribute",
       craftZip({{"META-INF/MANIFEST.MF", "Main-Class: x.Main\n"}}),
       {}},
      {"no manifest", craftZip({{"x/Main.class", "cafe"}}), {}},
      {"no archive", "just text", {}},
      {"damaged",
       craftZip({{"META-INF/MANIFEST.MF", "Class-Path: a.jar\n", true}})
               .substr(0, 40) +
           std::string(30, 'x'),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    scratchDirectory dir;
    writeFile(dir / "app.jar", c.bytes);
    EXPECT_EQ(c.expected, readJarClassPath(dir / "app.jar"));
  }
  EXPECT_EQ(std::vector<std::string>(), readJarClassPath("/nonexistent.jar"));
}
