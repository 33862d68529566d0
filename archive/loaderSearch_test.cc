#include "archive/loaderSearch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/testSupport.h"

namespace {

// `path`'s directories made, then `content` written to it.
void writeFileIn(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(
      std::filesystem::path(path).parent_path());
  writeFile(path, content);
}

}  // namespace

// LD_LIBRARY_PATH first, then what the configuration names (its includes
// in place, globbed in sorted order, relative ones from the including
// file's directory, a loop cut short), then the standard directories.
TEST(loaderSearchDirectories, takesTheLoadersOrder) {
  scratchDirectory root;
  writeFileIn(root / "etc/ld.so.conf",
              "# the system's\ninclude /etc/ld.so.conf.d/*.conf\n"
              "/opt/first/  # a comment\n\nhwcap 0 nosegneg\n");
  writeFileIn(root / "etc/ld.so.conf.d/b.conf",
              "/opt/b\ninclude more/*.conf\n");
  writeFileIn(root / "etc/ld.so.conf.d/a.conf", "/opt/a\n");
  writeFileIn(root / "etc/ld.so.conf.d/more/c.conf",
              "/opt/c\ninclude /etc/ld.so.conf.d/more/c.conf\n");
  std::vector<std::string> found =
      loaderSearchDirectories(root.path(), "x86-64", "/x::/y;/z");
  std::vector<std::string> standard = standardLibraryDirectories("x86-64");
  std::vector<std::string> configured(found.begin() + 3,
                                      found.end() - standard.size());
  EXPECT_EQ((std::vector<std::string>{"/x", "/y", "/z"}),
            std::vector<std::string>(found.begin(), found.begin() + 3));
  // c.conf includes itself: its directory repeats up to the nesting limit.
  ASSERT_LE(5u, configured.size());
  EXPECT_EQ("/opt/a", configured[0]);
  EXPECT_EQ("/opt/b", configured[1]);
  EXPECT_EQ("/opt/c", configured[2]);
  EXPECT_EQ("/opt/first", configured.back());
  EXPECT_EQ(standard, std::vector<std::string>(found.end() - standard.size(),
                                               found.end()));
  // No configuration: the standard directories alone.
  scratchDirectory bare;
  EXPECT_EQ(standard, loaderSearchDirectories(bare.path(), "x86-64", ""));
}

// The first file of the name that is an ELF file of the machine asked for;
// one of another machine, or no ELF file at all, is passed over.
TEST(findSystemLibrary, takesTheFirstOfTheRightMachine) {
  elfDependencies zlib;
  std::string real = findSystemLibrary("", standardLibraryDirectories("x86-64"),
                                       "libz.so.1", "x86-64", &zlib);
  if (real.empty()) GTEST_SKIP() << "no x86-64 libz.so.1 here";
  scratchDirectory root;
  std::string bytes = readFile(real);
  // The same library marked as one for aarch64 (e_machine 183).
  std::string other = bytes;
  other[18] = static_cast<char>(183);
  other[19] = 0;
  writeFileIn(root / "other/libz.so.1", other);
  writeFileIn(root / "text/libz.so.1", "not a library\n");
  writeFileIn(root / "good/libz.so.1", bytes);
  elfDependencies found;
  EXPECT_EQ(
      root / "good/libz.so.1",
      findSystemLibrary(root.path(), {"/missing", "/other", "/text", "/good"},
                        "libz.so.1", "x86-64", &found));
  EXPECT_EQ(zlib.versionDefinitions, found.versionDefinitions);
  EXPECT_EQ(root / "other/libz.so.1",
            findSystemLibrary(root.path(), {"/other", "/good"}, "libz.so.1",
                              "aarch64", &found));
  EXPECT_EQ("", findSystemLibrary(root.path(), {"/other", "/text"}, "libz.so.1",
                                  "x86-64", &found));
}
