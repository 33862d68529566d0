#include "archive/jarClassPath.h"

#include <sys/stat.h>

#include <exception>

#include "archive/manifest.h"
#include "archive/zipArchive.h"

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
    if (!value) return entries;
    size_t at = 0;
    while ((at = value->find_first_not_of(" \t\r\n\f", at)) != std::string::npos) {
      size_t end = value->find_first_of(" \t\r\n\f", at);
      entries.push_back(value->substr(at, end - at));
      at = end;
    }
  } catch (char* message) {
    delete[] message;
    entries.clear();
  } catch (const std::exception&) {
    entries.clear();
  }
  return entries;
}
