#include "pack/pendingOutput.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "util/strings.h"
#include "util/uniqueFile.h"

namespace {

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

pendingOutput::pendingOutput(const std::string& output) : output(output) {
  std::string base = output.substr(output.rfind('/') + 1);
  std::string pattern = directoryOf(output) + "/." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  fd.reset(createUniqueFile(name.data()));
  if (!fd.valid())
    throwMessage("Unable to create a file in '%s': %s",
                 directoryOf(output).c_str(), strerror(errno));
  path = name.data();
}

pendingOutput::~pendingOutput() {
  if (!committed) unlink(path.c_str());
}

void pendingOutput::write(const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = ::write(fd.get(), bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throwWriteFailure();
    bytes += written;
    count -= (size_t)written;
  }
}

void pendingOutput::commit() {
  if (fchmod(fd.get(), 0755) != 0) throwWriteFailure();
  if (fd.close() != 0) throwWriteFailure();
  if (rename(path.c_str(), output.c_str()) != 0)
    throwMessage("Unable to create '%s': %s", output.c_str(), strerror(errno));
  committed = true;
}

void pendingOutput::throwWriteFailure() {
  throwMessage("Unable to write '%s': %s", path.c_str(), strerror(errno));
}
