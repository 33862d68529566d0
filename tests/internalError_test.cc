// End-to-end tests of failures that are not the programs' own messages:
// memory running out under a limit (ulimit -v) while a program that
// carries a Java runtime inflates it. Each program must end with one line,
// "Internal error: ...", and its failure status, leave no core file and
// remove what it made; none may end by abort.
//
// Skipped in the sanitizer build: AddressSanitizer cannot start under a
// memory limit, and its allocator ends the process itself where memory
// runs out instead of throwing.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "carried/runtimeRegion.h"
#include "tests/support/testSupport.h"
#include "util/pathText.h"

namespace {

// Far below the 64 MiB that each thread inflating this region needs, far
// above what the programs need to start.
const char kMemoryLimitKiB[] = "40000";

// A runtime region whose one file is stored in chunks of 64 MiB, the
// largest a region may declare: whoever inflates it needs a 64 MiB
// buffer.
std::string regionWithLargeChunks() {
  std::string content = "JAVA_VERSION=\"17\"\n";
  std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>
      deflater(libdeflate_alloc_compressor(6), libdeflate_free_compressor);
  std::string deflated(256, '\0');
  deflated.resize(libdeflate_deflate_compress(deflater.get(), content.data(),
                                              content.size(), &deflated[0],
                                              deflated.size()));
  runtimeEntry release;
  release.name = "release";
  release.size = content.size();
  release.chunks.push_back(
      {runtimeFormat::kHeaderLength, (uint32_t)deflated.size(),
       libdeflate_crc32(0, content.data(), content.size())});
  std::string index = createRuntimeIndex({release});
  runtimeRegion region;
  region.version = 17;
  region.indexOffset = runtimeFormat::kHeaderLength + deflated.size();
  region.indexLength = (uint32_t)index.size();
  region.indexCrc = libdeflate_crc32(0, index.data(), index.size());
  region.key = runtimeIndexKey(index);
  region.length = region.indexOffset + index.size();
  region.entryCount = 1;
  region.chunkSize = 64u << 20;
  return createRuntimeHeader(region) + deflated + index;
}

// `program` with `args` under the memory limit, core files allowed, in
// `dir`.
runResult runLimited(const scratchDirectory& dir, const std::string& program,
                     const std::vector<std::string>& args) {
  std::vector<std::string> argv = {
      "/bin/sh", "-c",
      std::string("ulimit -c unlimited; ulimit -v ") + kMemoryLimitKiB +
          " && exec \"$0\" \"$@\"",
      program};
  argv.insert(argv.end(), args.begin(), args.end());
  runOptions options;
  options.directory = dir.path();
  options.environment = {"XDG_CACHE_HOME=" + (dir / "cache")};
  options.unset = {"JAVA_HOME"};
  return runProgram(argv, options);
}

// The names in `dir` that a core dump would take.
std::vector<std::string> coreFiles(const scratchDirectory& dir) {
  std::vector<std::string> cores;
  for (const std::string& name : directoryEntries(dir.path()))
    if (startsWith(name, "core")) cores.push_back(name);
  return cores;
}

// A program of `launcher` that carries regionWithLargeChunks.
std::string writeCarryingProgram(const scratchDirectory& dir,
                                 const std::string& launcher) {
  writeFile(dir / "image", readFile(launcher) + regionWithLargeChunks());
  packExecutable(dir / "image", FIXTURE_DIR "/echoApp.jar",
                 "mainclass e2e.echo.Main\n", dir / "app");
  return dir / "app";
}

}  // namespace

// The extraction runs out of memory on its threads: the launch ends with
// one line and status 254, and the extraction's directories are gone.
TEST(internalError, aLauncherOutOfMemoryEndsWithOneLine) {
  if (LAUNCHER_SANITIZED) GTEST_SKIP() << "no memory limit under ASan";
  for (const char* launcher : {LAUNCHER_UNIX, LAUNCHER_MAC}) {
    SCOPED_TRACE(launcher);
    scratchDirectory dir;
    mkdir((dir / "cache").c_str(), 0700);
    std::string app = writeCarryingProgram(dir, launcher);
    runResult result = runLimited(dir, app, {"one"});
    EXPECT_EQ(254, result.status) << result.err;
    EXPECT_EQ("Internal error: out of memory\n", result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(std::vector<std::string>(), coreFiles(dir));
    EXPECT_EQ(std::vector<std::string>(), directoryEntries(dir / "cache"));
  }
}

// launcher-pack checks a kept runtime whole before it packs: it runs out
// of memory the same way and leaves no output.
TEST(internalError, launcherPackOutOfMemoryEndsWithOneLine) {
  if (LAUNCHER_SANITIZED) GTEST_SKIP() << "no memory limit under ASan";
  scratchDirectory dir;
  std::string app = writeCarryingProgram(dir, LAUNCHER_UNIX);
  mkdir((dir / "out").c_str(), 0700);
  runResult result = runLimited(dir, LAUNCHER_PACK,
                                {"-o", dir / "out/packed", "--mainclass",
                                 "e2e.echo.Main", "--runtime", "keep", app});
  EXPECT_EQ(1, result.status) << result.out;
  EXPECT_EQ("launcher-pack: Internal error: out of memory\n", result.err);
  EXPECT_EQ("", result.out);
  EXPECT_EQ(std::vector<std::string>(), coreFiles(dir));
  EXPECT_EQ(std::vector<std::string>(), directoryEntries(dir / "out"));
}
