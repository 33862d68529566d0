#include "carried/carriedRuntime.h"

#include <cstdio>

#include "carried/runtimeExtraction.h"
#include "launch/javaVm.h"
#include "launch/launchContext.h"
#include "runtime/defaultClassArchive.h"
#include "runtime/javaRuntimeVersion.h"
#include "runtime/startupCache.h"
#include "util/processGlobals.h"
#include "util/strings.h"

namespace {

// True when "javapath" decides the runtime: it is given, and the
// "javaversion" range, if any, admits it (a program of unknown version
// counts, as in the runtime search).
bool decidedByJavaPath(const javaVm& vm) {
  const char* javaPath = vm.getJavaProgram();
  if (!javaPath) return false;
  const javaVersionRange& range = vm.getJavaVersionRange();
  if (!range.isSet()) return true;
  int version = getProgramRuntimeVersion(javaPath);
  return version == 0 || range.admits(version);
}

}  // namespace

void offerCarriedRuntime(javaVm* vm, const launchContext& launch) {
  // A launch that "javapath" decides does not even look.
  if (decidedByJavaPath(*vm)) return;
  ownedString program(launch.createResolvedOwnPath());
  runtimeRegion region;
  if (!readCarriedRuntime(program.get(), &region)) return;
  std::string directory = startupCache::defaultDirectory(program.get());
  if (directory.empty())
    throwMessage(
        "Unable to use the Java runtime inside '%s': the user has "
        "no home directory to extract it into",
        program.get());
  extractedRuntime runtime =
      provideExtractedRuntime(program.get(), region, directory);
  if (debug)
    printf("runtime inside the program: %s (%s)\n", runtime.home.c_str(),
           runtime.note.c_str());
  if (runtime.madeNow) createDefaultClassArchiveLater(runtime.home);
  vm->setCarriedRuntime(runtime.home + "/bin/java", region.version);
}
