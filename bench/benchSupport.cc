/*
 * Helpers for the benchmarks: a scratch directory made on first use with mkdtemp under TMPDIR (or
 * /tmp), remembered in a function-local static, and removed with everything in it by
 * removeScratchDirectory. File and directory creation report failure by throwing
 * std::runtime_error.
 */
#include "bench/benchSupport.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Empty means not made yet or already removed; the next scratchDirectory call then makes a new
// one.
std::string& scratchPath() {
  static std::string path;
  return path;
}

// Callback for nftw; a nonzero return from remove stops the walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

}  // namespace

const std::string& scratchDirectory() {
  std::string& path = scratchPath();
  if (path.empty()) {
    const char* tmp = getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp replaces the X's in place, so pattern becomes the
    // made path.
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/launcherBench-XXXXXX";
    if (!mkdtemp(&pattern[0]))
      throw std::runtime_error("cannot create " + pattern);
    path = pattern;
  }
  return path;
}

void writeFile(const std::string& path, const std::string& content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  // write may take fewer bytes than asked, so it loops; a zero or failed write stops it, and the
  // shortfall is thrown only after the descriptor is closed.
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) break;
    done += n;
  }
  close(fd);
  if (done != content.size()) throw std::runtime_error("cannot write " + path);
}

void makeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0)
    throw std::runtime_error("cannot create " + path);
}

void removeScratchDirectory() {
  std::string& path = scratchPath();
  if (path.empty()) return;
  // Depth first, so that each directory is empty when its turn comes; links
  // are removed, never followed.
  nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  path.clear();
}
