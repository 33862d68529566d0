/*
 * Tests two driver helpers on real files: createConfigCandidate over a scratch tree of files,
 * symbolic links and a linked directory, and reportFailure with its standard output captured.
 */
#include "driver/driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/testSupport.h"
#include "util/strings.h"

namespace {

TEST(createConfigCandidate, prefersTheFileBesideThePathThenTheLinkTarget) {
  scratchDirectory scratch;
  const std::string& d = scratch.path();
  for (const char* directory : {"bin", "real", "links"})
    ASSERT_EQ(0, mkdir((scratch / directory).c_str(), 0755));
  for (const char* file :
       {"bin/app", "bin/app.config", "bin/lonely", "real/tool",
        "real/tool.config", "links/both.config"})
    writeFile(scratch / file, "");
  for (const auto& link : {std::make_pair("../real/tool", "links/tool"),
                           std::make_pair("../real/tool", "links/both"),
                           std::make_pair("../bin/lonely", "links/lonely"),
                           std::make_pair("real", "linkdir")})
    ASSERT_EQ(0, symlink(link.first, (scratch / link.second).c_str()));

  struct testCase {
    std::string exePath;
    std::string expected;
  };
  // "links/both" has its own ".config" beside the link, so that wins over the target's.
  // "links/tool" has none, so the resolved "real/tool.config" is taken. "links/lonely" resolves to
  // "bin/lonely" and gives "bin/lonely.config" although no such file exists. "linkdir/tool" keeps
  // the linked directory, since the file is found through it.
  const testCase cases[] = {
      {d + "/bin/app", d + "/bin/app.config"},
      {d + "/links/tool", d + "/real/tool.config"},
      {d + "/links/both", d + "/links/both.config"},
      {d + "/linkdir/tool", d + "/linkdir/tool.config"},
      {d + "/bin/lonely", d + "/bin/lonely.config"},
      {d + "/links/lonely", d + "/bin/lonely.config"},
      {d + "/absent", d + "/absent.config"},
  };
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.exePath);
    ownedString candidate(createConfigCandidate(c.exePath.c_str()));
    EXPECT_EQ(c.expected, candidate.get());
  }
}

TEST(reportFailure, printsTheMessageVerbatimAndReturnsTheFailureStatus) {
  scratchDirectory scratch;
  // The second message holds printf directives, which must come out as written; the empty one must
  // still print a lone line feed.
  const std::string messages[] = {"Main class not defined.", "100% %s %n", ""};
  for (const std::string& message : messages) {
    SCOPED_TRACE(message);
    capturedOutput out(1, scratch / "out");
    EXPECT_EQ(-2, reportFailure(createStringCopy(message.c_str())));
    EXPECT_EQ(message + "\n", out.finish());
  }
}

}  // namespace
