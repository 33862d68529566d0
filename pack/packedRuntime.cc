/*
 * Builds the runtime region that a packed program gets: none, the region the application already
 * carries (mapped from the application at the region's offset), or one linked from a JDK and
 * mapped from the region file that the linked runtime names. In both cases the bytes are checked
 * whole before the system-needs record is parsed and a description is added to the notes. The
 * mapped file and the linked runtime are kept as members, so the data() pointer stays valid while
 * the object lives.
 */
#include "pack/packedRuntime.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "archive/elfImage.h"
#include "carried/runtimeRegion.h"
#include "pack/moduleChoice.h"
#include "runtime/javaRuntimeVersion.h"
#include "util/fileHandles.h"
#include "util/pathText.h"
#include "util/posixFile.h"
#include "util/strings.h"

// Uses decimal megabytes (divides by 1e6), so 32,000,000 bytes gives "32.0 MB".
std::string megabytes(uint64_t bytes) {
  char text[32];
  snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

packedRuntime::packedRuntime(const runtimeRequest& request,
                             const std::vector<std::string>& jars) {
  const std::string& application = jars.front();
  // With no runtime asked for, the only effect is a note; bytes stays null and length zero.
  if (request.jdk.empty()) {
    if (carriesRuntime(application))
      told.push_back("'" + application +
                     "' carries a Java runtime, which is left out (keep it "
                     "with --runtime keep)");
    return;
  }
  std::string what;
  uint64_t start = 0;
  if (request.jdk == "keep") {
    runtimeRegion region;
    if (!readCarriedRuntime(application.c_str(), &region))
      throwMessage("--runtime keep: '%s' carries no Java runtime",
                   application.c_str());
    file = std::make_unique<mappedFile>(application);
    // Only a slice of the mapped application is used: start is its offset and length its size,
    // both checked by holds() below.
    start = region.start;
    length = region.length;
    what = "the Java runtime inside '" + application + "'";
    told.push_back("runtime: kept from '" + application + "'");
  } else {
    linked = std::make_unique<linkedRuntime>(request, jars);
    // Starts the notes from the linked runtime's own notes, so the description pushed at the end
    // comes after them.
    told = linked->notes();
    file = std::make_unique<mappedFile>(linked->regionFile());
    length = file->size();
    what = "'" + linked->regionFile() + "'";
  }
  // Checked before the pointer arithmetic, so that bytes up to bytes + length lie inside the
  // mapping.
  if (!file->holds(start, length))
    throwMessage("%s is cut short", what.c_str());
  bytes = file->data() + start;
  checkedRegion checked = checkRuntimeRegion(bytes, length, what);
  std::string needsText = readRegionFile(bytes, checked, kSystemNeedsEntry);
  // A region without this entry leaves recorded false, so needs() returns null.
  if (!needsText.empty()) {
    std::string damage = parseSystemNeeds(needsText, &record);
    if (!damage.empty())
      throwMessage("%s is not a whole Java runtime: '%s': %s", what.c_str(),
                   kSystemNeedsEntry, damage.c_str());
    recorded = true;
  }
  told.push_back("runtime: " + describeRuntimeRegion(bytes, checked));
}

bool carriesRuntime(const std::string& path) {
  runtimeRegion region;
  try {
    return readCarriedRuntime(path.c_str(), &region);
  } catch (char* message) {
    delete[] message;
    return true;
  }
}

void checkRuntimeLauncher(const std::string& launcher) {
  fileDescriptor fd(openFile(launcher.c_str(), O_RDONLY));
  struct stat status;
  unsigned char header[64];
  // got is -1 when opening or fstat fails, so errno is the one from that failing call.
  ssize_t got = fd.valid() && fstat(fd.get(), &status) == 0
                    ? readAt(fd.get(), header, sizeof header, 0)
                    : -1;
  if (got < 0)
    throwMessage("Unable to read '%s': %s", launcher.c_str(), strerror(errno));
  uint64_t image = elfImageLength(header, (size_t)got);
  // Zero means the header is not an image that elfImageLength measures; a size mismatch means
  // bytes follow the section header table.
  if (image == 0 || image != (uint64_t)status.st_size)
    throwMessage(
        "launcher '%s' cannot carry a Java runtime: it is no ELF "
        "program that ends with its section header table",
        launcher.c_str());
}

std::string describeRuntimeRegion(const unsigned char* bytes,
                                  const checkedRegion& region) {
  std::string release = readRegionFile(bytes, region, "release");
  std::string version = releaseValue(release, "JAVA_VERSION");
  std::set<std::string> modules = parseReleaseModules(release);
  std::string list;
  for (const std::string& module : modules)
    list += (list.empty() ? "" : ", ") + module;
  uint64_t extracted = 0;
  // Sums the sizes of the entries once extracted, whereas header.length gives the region's size in
  // the file.
  for (const runtimeEntry& entry : region.entries) extracted += entry.size;
  return "Java " +
         (version.empty() ? std::to_string(region.header.version) : version) +
         ", " + std::to_string(modules.size()) +
         (modules.size() == 1 ? " module (" : " modules (") + list + "), " +
         megabytes(region.header.length) + " in the file, " +
         megabytes(extracted) + " extracted";
}
