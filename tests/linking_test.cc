// How the programs link (linking/CMakeLists.txt), read from the built
// files as the dynamic loader reads them: launcher-unix needs no shared
// library at all; launcher-mac, which must load the Java VM, needs only
// the C library's own family, at symbol versions no newer than glibc 2.17
// on x86-64, and starts on an older Debian than the one it was built on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "archive/elfDependencies.h"
#include "tests/support/testSupport.h"

namespace {

// The libraries of the C library's own family: what every Linux with the
// GNU C library has.
const std::set<std::string> kCLibraryFamily = {
    "libc.so.6",       "libm.so.6",  "libdl.so.2",
    "libpthread.so.0", "librt.so.1", "ld-linux-x86-64.so.2"};

// "" when every GLIBC_ version that `dependencies` needs is `floor` or
// older and every library it needs is of the C library's family; else what
// breaks that.
std::string beyondFloor(const elfDependencies& dependencies,
                        const std::string& floor) {
  std::string found;
  for (const std::string& library : dependencies.needed)
    if (!kCLibraryFamily.count(library)) found += "needs " + library + "; ";
  for (const elfVersionNeed& need : dependencies.versionNeeds)
    for (const std::string& version : need.versions)
      if (highestVersion({version, "GLIBC_" + floor}, "GLIBC_") != floor)
        found += "needs " + version + " of " + need.library + "; ";
  return found;
}

}  // namespace

TEST(linking, programsNeedNoMoreThanTheirFloor) {
  if (LAUNCHER_SANITIZED)
    GTEST_SKIP() << "the sanitizer build links the sanitizer runtimes";
#if !defined(__x86_64__)
  GTEST_SKIP() << "launcher-mac's floor of glibc 2.17 is kept on x86-64";
#endif
  struct {
    const char* program;
    bool dynamic;
  } cases[] = {
      {LAUNCHER_UNIX, false},
      {LAUNCHER_MAC, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    elfDependencies dependencies;
    ASSERT_TRUE(readElfDependencies(c.program, &dependencies));
    EXPECT_EQ(c.dynamic, dependencies.dynamic && !dependencies.needed.empty());
    EXPECT_EQ("", beyondFloor(dependencies, "2.17"));
  }
  // The check itself: what the floor refuses.
  elfDependencies newer;
  newer.needed = {"libc.so.6", "libz.so.1"};
  newer.versionNeeds = {{"libc.so.6", {"GLIBC_2.2.5", "GLIBC_2.34"}}};
  EXPECT_EQ("needs libz.so.1; needs GLIBC_2.34 of libc.so.6; ",
            beyondFloor(newer, "2.17"));
}

// launcher-mac runs on Debian 11 (glibc 2.31), in a root made with
// debootstrap, with a Java runtime built for older systems bind-mounted
// into it (it has none of its own), in a mount namespace of the test's
// own so that the cached root stays as it was.
TEST(linking, launcherMacRunsOnAnOlderDebian) {
  if (LAUNCHER_SANITIZED)
    GTEST_SKIP() << "the sanitizer build links the sanitizer runtimes";
  if (!hasRuntime(kJava25Home, "launcher-mac on Debian 11")) GTEST_SKIP();
  std::string root = debianRoot("bullseye", "bullseye");
  if (root.empty()) GTEST_SKIP();
  scratchDirectory dir;
  std::string app = dir / "app";
  packExecutable(LAUNCHER_MAC, std::string(FIXTURE_DIR) + "/inProcessApp.jar",
                 "mainclass inprocess.Report\nvmparam -Dfixture.old=yes\n",
                 app);
  runOptions options;
  options.timeoutSeconds = 300;
  runResult result = runProgram(
      {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
       "root=$1\n"
       "mount -t tmpfs none \"$root/mnt\" &&\n"
       "mkdir \"$root/mnt/java\" \"$root/mnt/app\" \"$root/mnt/home\" &&\n"
       "mount --bind \"$2\" \"$root/mnt/java\" &&\n"
       "mount --bind \"$3\" \"$root/mnt/app\" &&\n"
       "mount -t tmpfs none \"$root/tmp\" &&\n"
       "mount -t proc proc \"$root/proc\" &&\n"
       "mount --rbind /dev \"$root/dev\" || exit 99\n"
       "exec chroot \"$root\" /usr/bin/env -i PATH=/usr/bin:/bin "
       "HOME=/mnt/home JAVA_HOME=/mnt/java /mnt/app/app one",
       "sh", root, kJava25Home, dir.path()},
      options);
  ASSERT_EQ(0, result.status) << result.out << result.err;
  EXPECT_TRUE(contains(result.out, "command /mnt/app/app\n")) << result.out;
  EXPECT_TRUE(contains(result.out, "arg one\nproperty fixture.old=yes\n"))
      << result.out;
  EXPECT_TRUE(contains(result.out, "version 25\n")) << result.out;
}
