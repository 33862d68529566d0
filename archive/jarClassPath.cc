#include "archive/jarClassPath.h"

#include <sys/stat.h>

#include <exception>

#include "archive/manifest.h"
#include "archive/zipArchive.h"
#include "util/pathText.h"

std::vector<std::string> readJarClassPath(const std::string& jar) {
  std::vector<std::string> entries;
  // Names that lead nowhere are common (a manifest naming optional
  // libraries); they are answered without the cost of an exception.
  struct stat status;
  if (stat(jar.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return entries;
  try {
    std::optional<std::string> manifest =
        readArchiveEntry(jar.c_str(), "META-INF/MANIFEST.MF");
    if (!manifest) return entries;
    std::optional<std::string> value =
        findManifestAttribute(*manifest, "Class-Path");
    if (value) entries = words(*value);
  } catch (char* message) {
    delete[] message;
    entries.clear();
  } catch (const std::exception&) {
    entries.clear();
  }
  return entries;
}
