/*
 * Writes the packed output into a hidden, uniquely named file in the same directory, which is
 * removed on a termination signal, and renames it over the output only in commit(). The destructor
 * unlinks it when commit() has not succeeded.
 */
#include "pack/pendingOutput.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "util/pathText.h"
#include "util/posixFile.h"
#include "util/strings.h"
#include "util/terminationSignals.h"
#include "util/uniqueFile.h"

pendingOutput::pendingOutput(const std::string& output) : output(output) {
  // The new file is put in the output's directory, so that rename() stays within one file system.
  std::string pattern =
      directoryOf(output) + "/." + baseName(output) + ".XXXXXX";
  path = makeRemovedOnTermination([&] {
    // createUniqueFile fills in the X's of the buffer, so it gets a writable copy that ends in a
    // zero byte, and the filled name is read back as the path.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    fd.reset(createUniqueFile(name.data()));
    if (!fd.valid())
      throwMessage("Unable to create a file in '%s': %s",
                   directoryOf(output).c_str(), strerror(errno));
    return std::string(name.data());
  });
}

pendingOutput::~pendingOutput() {
  // Signals are held so that a handler cannot act on the path while it is being unlinked and
  // forgotten.
  terminationSignalsHeld held;
  if (!committed) unlink(path.c_str());
  forgetOnTermination(path.c_str());
}

void pendingOutput::write(const char* bytes, size_t count) {
  if (!writeAll(fd.get(), bytes, count)) throwWriteFailure();
}

void pendingOutput::commit() {
  // The mode is set before the rename, so the file already has mode 0755 when it appears under the
  // output's name.
  if (fchmod(fd.get(), 0755) != 0) throwWriteFailure();
  if (fd.close() != 0) throwWriteFailure();
  terminationSignalsHeld held;
  if (rename(path.c_str(), output.c_str()) != 0)
    throwMessage("Unable to create '%s': %s", output.c_str(), strerror(errno));
  // Set only after the rename succeeds, so a failed rename still lets the destructor remove the
  // new file.
  committed = true;
  forgetOnTermination(path.c_str());
}

void pendingOutput::throwWriteFailure() {
  throwMessage("Unable to write '%s': %s", path.c_str(), strerror(errno));
}
