// The Unix variants of the path services.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "util/fileHandles.h"
#include "util/pathServices.h"
#include "util/stringArray.h"
#include "util/strings.h"
#include "util/tempFile.h"

int testFile(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 ? 1 : 0;
}

namespace {

// The C library's own maker, which wants exactly six X's.
int makeTempFile(char* pathTemplate) {
  return mkostemp(pathTemplate, O_CLOEXEC);
}

}  // namespace

char* writeTempFile(const char* text) {
  return createTempFile("/tmp/tavimor-envdump-XXXXXX", text, makeTempFile);
}

void addFiles(stringArray* list, const char* directory, const char* suffix) {
  directoryStream dir(opendir(directory));
  if (!dir) return;
  // Resolved once: resolving it again for each of thousands of entries
  // would cost more than the listing itself.
  std::string prefix = entryPathPrefix(directory);
  while (struct dirent* entry = readdir(dir.get())) {
    if (nameHasSuffix(entry->d_name, suffix))
      list->append(createStringCopy((prefix + entry->d_name).c_str()));
  }
}
