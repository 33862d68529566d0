/*
 * Checks the unit's fixed lines, the target chosen for a user and a system unit, and how ExecStart
 * quotes a space, percent, dollar, quote and backslash; a path with a newline must be refused.
 */
#include "desktop/serviceUnit.h"

#include <gtest/gtest.h>

#include "tests/support/testSupport.h"

TEST(serviceUnit, runsTheProgramAndTakesJavasSigtermStatusForAStop) {
  std::string user = createServiceUnit("/opt/notes/notes", "Notes", false);
  for (const char* line :
       {"Description=Notes\n", "Type=exec\n",
        "ExecStart=\"/opt/notes/notes\"\n", "SuccessExitStatus=143\n",
        "Restart=on-failure\n", "WantedBy=default.target\n"})
    EXPECT_PRED2(contains, user, line);
  EXPECT_PRED2(contains, createServiceUnit("/opt/n", "N", true),
               "WantedBy=multi-user.target\n");
}

TEST(serviceUnit, quotesThePathAsSystemdReadsIt) {
  struct {
    const char* path;
    const char* execStart;
  } cases[] = {
      {"/opt/my notes/n", "ExecStart=\"/opt/my notes/n\"\n"},
      {"/opt/100%/n", "ExecStart=\"/opt/100%%/n\"\n"},
      {"/opt/$x/n", "ExecStart=\"/opt/$$x/n\"\n"},
      {"/opt/a\"b\\c", "ExecStart=\"/opt/a\\\"b\\\\c\"\n"},
  };
  // In each case, e.g. /opt/a"b\c becomes "/opt/a\"b\\c": the quote and the backslash each gain a
  // backslash, while a space needs only the surrounding quotes.
  for (const auto& c : cases)
    EXPECT_PRED2(contains, createServiceUnit(c.path, "d", false), c.execStart);
  EXPECT_PRED2(contains, thrownMessage([] {
                 createServiceUnit("/opt/a\nb", "d", false);
               }),
               "control byte");
}
