#include "pack/systemFloor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/testSupport.h"
#include "util/pathText.h"

namespace {

const char kDebianJdk[] = "/usr/lib/jvm/java-17-openjdk-amd64";

bool holds(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The version `file` has in `needs.glibcOf`, "" when it is not there.
std::string neededBy(const systemNeeds& needs, const std::string& file) {
  for (const glibcOfFile& one : needs.glibcOf)
    if (one.file == file) return one.glibc;
  return "";
}

}  // namespace

// The JDKs here are real runtime images: Debian's is built on its own
// release (its C library floor is that of its build system), Temurin's for
// old systems (2.17). The JDK's own libraries find each other, whatever
// directory of the image they lie in; the system's are named.
TEST(measureRuntimeImage, measuresRealJdks) {
  struct jdkCase {
    std::string home;
    std::string glibc;  // "" for: at least 2.34
  };
  const jdkCase cases[] = {{kDebianJdk, ""}, {kJava25Home, "2.17"}};
  for (const jdkCase& c : cases) {
    if (!hasRuntime(c.home, "a JDK to measure")) continue;
    SCOPED_TRACE(c.home);
    systemNeeds needs = measureRuntimeImage(c.home);
    EXPECT_EQ("x86-64", needs.architecture);
    EXPECT_EQ("/lib64/ld-linux-x86-64.so.2", needs.interpreter);
    if (c.glibc.empty()) {
      EXPECT_LE(0, compareDottedNumbers(needs.glibc, "2.34")) << needs.glibc;
    } else {
      EXPECT_EQ(c.glibc, needs.glibc);
    }
    for (const char* own :
         {"libjvm.so", "libjava.so", "libjli.so", "libnet.so", "libc.so.6",
          "libm.so.6", "libdl.so.2", "libpthread.so.0"})
      EXPECT_FALSE(holds(needs.systemLibraries, own)) << own;
    EXPECT_TRUE(std::is_sorted(needs.systemLibraries.begin(),
                               needs.systemLibraries.end()));
    // Each measured file is named relative to the image, the highest the
    // floor.
    std::string java = neededBy(needs, "bin/java");
    EXPECT_FALSE(java.empty());
    EXPECT_GE(0, compareDottedNumbers(java, needs.glibc));
    EXPECT_EQ(needs.glibc, neededBy(needs, "lib/server/libjvm.so"));
  }
  // Debian's links to the system's zlib and C++ runtime; Temurin carries
  // its own. Of what Debian's needs, every launch loads zlib, the C++
  // runtime and its support library (with the versions the VM asks of
  // them); the display's and the sound system's only some programs load.
  if (hasRuntime(kDebianJdk, "Debian's JDK")) {
    systemNeeds debian = measureRuntimeImage(kDebianJdk);
    EXPECT_TRUE(holds(debian.systemLibraries, "libz.so.1"));
    std::vector<std::string> start;
    for (const startLibrary& library : debian.startLibraries) {
      start.push_back(library.soname);
      if (library.soname == "libstdc++.so.6") {
        EXPECT_TRUE(holds(library.versions, "CXXABI_1.3"));
      }
    }
    EXPECT_EQ((std::vector<std::string>{"libgcc_s.so.1", "libstdc++.so.6",
                                        "libz.so.1"}),
              start);
  }
  if (hasRuntime(kJava25Home, "Temurin's JDK")) {
    EXPECT_TRUE(measureRuntimeImage(kJava25Home).startLibraries.empty());
  }
}

// A library the image carries under another directory counts as the
// runtime's, also as a link; a name that only a needed library has is the
// system's. The image needs ELF files to be measured at all.
TEST(measureRuntimeImage, countsWhatTheImageCarries) {
  if (!hasRuntime(kDebianJdk, "Debian's JDK")) return;
  scratchDirectory dir;
  std::string image = dir / "image";
  for (const char* sub : {"", "/bin", "/lib", "/lib/extra"})
    mkdir((image + sub).c_str(), 0755);
  writeFile(image + "/bin/java",
            readFile(std::string(kDebianJdk) + "/bin/java"), 0755);
  writeFile(image + "/release", "JAVA_VERSION=\"17\"\n");
  // bin/java needs libjli.so (through $ORIGIN/../lib) and libz.so.1.
  writeFile(image + "/lib/extra/libz.so.1.2.13", "not looked into");
  symlink("libz.so.1.2.13", (image + "/lib/extra/libz.so.1").c_str());
  systemNeeds needs = measureRuntimeImage(image);
  EXPECT_TRUE(holds(needs.systemLibraries, "libjli.so"));
  EXPECT_FALSE(holds(needs.systemLibraries, "libz.so.1"));
  ASSERT_EQ(1u, needs.glibcOf.size());
  EXPECT_EQ("bin/java", needs.glibcOf[0].file);

  unlink((image + "/bin/java").c_str());
  EXPECT_EQ("the runtime image '" + image + "' holds no ELF file",
            thrownMessage([&] { measureRuntimeImage(image); }));
}

// The static launcher needs no C library: a runtime's record decides the
// floor, the launcher adds its own line; a file that is no ELF program is
// not measured.
TEST(measureLauncherNeeds, joinsTheLauncherAndTheRuntime) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build's launcher-unix is a dynamic program, "
                  "whose own needs join the line";
#endif
  systemNeeds alone;
  ASSERT_TRUE(measureLauncherNeeds(nullptr, LAUNCHER_UNIX, &alone));
  EXPECT_EQ("x86-64", alone.architecture);
  EXPECT_EQ("", alone.glibc);
  EXPECT_TRUE(alone.systemLibraries.empty());
  EXPECT_EQ("runs on x86-64 Linux with any C library",
            describeSystemNeeds(alone));

  systemNeeds runtime;
  runtime.architecture = "x86-64";
  runtime.interpreter = "/lib64/ld-linux-x86-64.so.2";
  runtime.glibc = "2.34";
  runtime.systemLibraries = {"libz.so.1"};
  runtime.glibcOf = {{"2.34", "lib/server/libjvm.so"}};
  systemNeeds both;
  ASSERT_TRUE(measureLauncherNeeds(&runtime, LAUNCHER_UNIX, &both));
  EXPECT_EQ(
      "runs on x86-64 Linux with glibc 2.34 or later; needs from the "
      "system: libz.so.1",
      describeSystemNeeds(both));

  // launcher-mac links the C library: its floor counts too.
  systemNeeds mac;
  ASSERT_TRUE(measureLauncherNeeds(&runtime, LAUNCHER_MAC, &mac));
  EXPECT_EQ(LAUNCHER_MAC, mac.glibcOf.front().file);
  EXPECT_FALSE(mac.glibcOf.front().glibc.empty());

  scratchDirectory dir;
  writeFile(dir / "script", "#!/bin/sh\n", 0755);
  systemNeeds untouched = runtime;
  EXPECT_FALSE(measureLauncherNeeds(nullptr, dir / "script", &untouched));
  EXPECT_EQ("2.34", untouched.glibc);
}

TEST(glibcFloorWarning, namesTheFilesThatRaiseTheFloor) {
  systemNeeds needs;
  needs.architecture = "x86-64";
  needs.glibc = "2.34";
  needs.glibcOf = {{"2.2.5", "bin/keytool"},         {"2.29", "lib/libawt.so"},
                   {"2.34", "lib/libjava.so"},       {"2.32", "lib/libnet.so"},
                   {"2.34", "lib/server/libjvm.so"}, {"2.30", "lib/libzip.so"}};
  struct floorCase {
    const char* minGlibc;
    std::string warning;
  };
  const std::string lower =
      "; it does not run on older systems. A runtime from a JDK built for "
      "older systems would lower it.";
  const floorCase cases[] = {
      {"2.34", ""},
      {"2.35", ""},
      {"2.32",
       "warning: the packed program needs glibc 2.34, newer than 2.32 "
       "(--min-glibc), because of lib/libjava.so (2.34), "
       "lib/server/libjvm.so (2.34)" +
           lower},
      {"2.28",
       "warning: the packed program needs glibc 2.34, newer than 2.28 "
       "(--min-glibc), because of lib/libjava.so (2.34), "
       "lib/server/libjvm.so (2.34), lib/libnet.so (2.32) and 2 more" +
           lower},
      // Versions compare as numbers, not as text.
      {"2.4",
       "warning: the packed program needs glibc 2.34, newer than 2.4 "
       "(--min-glibc), because of lib/libjava.so (2.34), "
       "lib/server/libjvm.so (2.34), lib/libnet.so (2.32) and 2 more" +
           lower},
  };
  for (const floorCase& c : cases)
    EXPECT_EQ(c.warning, glibcFloorWarning(needs, c.minGlibc)) << c.minGlibc;

  // What would lower it: the launcher, named by its path, or both.
  needs.glibcOf = {{"2.34", "/usr/bin/launcher-mac"}};
  EXPECT_EQ(
      "warning: the packed program needs glibc 2.34, newer than 2.28 "
      "(--min-glibc), because of /usr/bin/launcher-mac (2.34); it does "
      "not run on older systems. A launcher built for older systems "
      "would lower it.",
      glibcFloorWarning(needs, "2.28"));
  needs.glibcOf.push_back({"2.29", "lib/libawt.so"});
  EXPECT_TRUE(contains(glibcFloorWarning(needs, "2.28"),
                       "A runtime from a JDK built for older systems, and a "
                       "launcher built for them, would lower it."));
  needs.glibc = "";
  EXPECT_EQ("", glibcFloorWarning(needs, "2.17"));
}
