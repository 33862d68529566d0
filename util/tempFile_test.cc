#include "util/tempFile.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/testSupport.h"
#include "util/strings.h"

namespace {

// The descriptors the makers below handed out, to check that none is left
// open.
std::vector<int> madeDescriptors;

int recordingMaker(char* pathTemplate) {
  int fd = createUniqueFile(pathTemplate);
  madeDescriptors.push_back(fd);
  return fd;
}

// Makes the file, then hands out instead a descriptor on which writing
// fails: `path` opened with `flags`.
int makeThenReopen(char* pathTemplate, const char* path, int flags) {
  int made = createUniqueFile(pathTemplate);
  if (made < 0) return -1;
  close(made);
  int fd = open(path ? path : pathTemplate, flags | O_CLOEXEC);
  madeDescriptors.push_back(fd);
  return fd;
}

int readOnlyMaker(char* pathTemplate) {
  return makeThenReopen(pathTemplate, nullptr, O_RDONLY);
}

int fullDiskMaker(char* pathTemplate) {
  return makeThenReopen(pathTemplate, "/dev/full", O_WRONLY);
}

int failingMaker(char*) {
  errno = EACCES;
  return -1;
}

void expectAllClosed() {
  for (int fd : madeDescriptors)
    EXPECT_EQ(-1, fcntl(fd, F_GETFD)) << "descriptor " << fd << " left open";
  madeDescriptors.clear();
}

}  // namespace

// The file's kind and mode are the maker's (uniqueFile_test and the path
// services' checks); here: the name, the whole text, the descriptor closed.
TEST(tempFile, writesTheWholeTextAndClosesTheFile) {
  scratchDirectory scratch;
  std::string big;
  for (int i = 0; i < 300000; i++) big += (char)('!' + i % 90);
  const std::string texts[] = {"", "A=1\n", "\x01\xff\\u0000", big};
  const std::string pathTemplate = scratch / "t-XXXXXX";
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    ownedString path(
        createTempFile(pathTemplate.c_str(), text.c_str(), recordingMaker));
    std::string made = path.get();
    EXPECT_EQ(pathTemplate.size(), made.size());
    EXPECT_EQ(0u, made.rfind(scratch / "t-", 0)) << made;
    EXPECT_EQ(std::string::npos, made.find("XXXXXX")) << made;
    EXPECT_EQ(text, readFile(made));
  }
  EXPECT_EQ(4u, madeDescriptors.size());
  expectAllClosed();
}

TEST(tempFile, aFileThatCannotBeWrittenWholeIsRemoved) {
  struct {
    const char* what;
    uniqueFileMaker maker;
    const char* message;
  } cases[] = {
      {"no file can be made", failingMaker, "Unable to create temporary file."},
      {"a descriptor open for reading only", readOnlyMaker,
       "Failed to write to temporary file."},
      {"a full disk", fullDiskMaker, "Failed to write to temporary file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratchDirectory scratch;
    const std::string pathTemplate = scratch / "t-XXXXXX";
    EXPECT_EQ(c.message, thrownMessage([&] {
                delete[] createTempFile(pathTemplate.c_str(), "A=1", c.maker);
              }));
    expectAllClosed();
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()))
        << "a file was left behind";
  }
}
