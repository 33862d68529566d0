// The Mac variants of the path services.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "util/fileHandles.h"
#include "util/pathServices.h"
#include "util/stringArray.h"
#include "util/strings.h"
#include "util/tempFile.h"

namespace {

// The entries scandir hands out: each one and the array are freed with free.
class scannedEntries {
 public:
  explicit scannedEntries(const char* directory)
      : count(scandir(directory, &entries, nullptr, alphasort)) {}
  ~scannedEntries() {
    for (int i = 0; i < count; i++) free(entries[i]);
    free(entries);
  }
  scannedEntries(const scannedEntries&) = delete;
  scannedEntries& operator=(const scannedEntries&) = delete;

  // The number of entries, or -1 when the directory could not be read.
  int size() const { return count; }
  const char* name(int i) const { return entries[i]->d_name; }

 private:
  struct dirent** entries = nullptr;
  int count;
};

}  // namespace

int testFile(const char* path) {
  // Non-blocking, or a FIFO would wait for a writer forever.
  fileDescriptor fd(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  return fd.valid() ? 1 : 0;
}

char* writeTempFile(const char* text) {
  // Four X's, which the C library's mkstemp would refuse.
  return createTempFile("/tmp/tavimor-envdump-XXXX", text, createUniqueFile);
}

void addFiles(stringArray* list, const char* directory, const char* suffix) {
  scannedEntries entries(directory);
  if (entries.size() < 0) return;
  // Resolved once: resolving it again for each of thousands of entries
  // would cost more than the listing itself.
  std::string prefix = entryPathPrefix(directory);
  for (int i = 0; i < entries.size(); i++) {
    if (nameHasSuffix(entries.name(i), suffix))
      list->append(createStringCopy((prefix + entries.name(i)).c_str()));
  }
}
