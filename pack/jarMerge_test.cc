#include "pack/jarMerge.h"

#include <gtest/gtest.h>

namespace {

TEST(classifyJarEntry, tellsWhatMergingDoesWithAName) {
  struct nameCase {
    const char* name;
    jarEntryKind kind;
  };
  const nameCase cases[] = {
      {"META-INF/MANIFEST.MF", jarEntryKind::manifest},
      {"meta-inf/manifest.mf", jarEntryKind::manifest},
      {"META-INF/SIGNER.SF", jarEntryKind::signature},
      {"META-INF/signer.rsa", jarEntryKind::signature},
      {"META-INF/A.DSA", jarEntryKind::signature},
      {"META-INF/A.EC", jarEntryKind::signature},
      {"META-INF/.SF", jarEntryKind::plain},
      {"META-INF/sub/A.SF", jarEntryKind::plain},
      {"A.SF", jarEntryKind::plain},
      {"META-INF/services/java.sql.Driver", jarEntryKind::service},
      {"META-INF/services/", jarEntryKind::plain},
      {"META-INF/services/a/b", jarEntryKind::plain},
      {"META-INF/SERVICES/java.sql.Driver", jarEntryKind::plain},
      {"module-info.class", jarEntryKind::moduleInfo},
      {"META-INF/versions/11/module-info.class", jarEntryKind::moduleInfo},
      {"META-INF/versions//module-info.class", jarEntryKind::plain},
      {"a/module-info.class", jarEntryKind::plain},
      {"META-INF/INDEX.LIST", jarEntryKind::index},
      {"META-INF/", jarEntryKind::plain},
      {"META-INF/LICENSE", jarEntryKind::plain},
  };
  for (const nameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kind, classifyJarEntry(c.name));
  }
}

TEST(joinServiceFiles, namesEachProviderOnceInFirstJarOrder) {
  EXPECT_EQ("app.First\napp.Second\nlib.Third\n",
            joinServiceFiles({"app.First\napp.Second",
                              "# the library's\r\n\r\n  lib.Third  # own\r\n"
                              "app.First\n\tapp.Second\t\n"}));
  EXPECT_EQ("", joinServiceFiles({"", "# nothing\n"}));
}

}  // namespace
