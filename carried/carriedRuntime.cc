#include "carried/carriedRuntime.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "carried/runtimeExtraction.h"
#include "carried/systemCheck.h"
#include "carried/systemNeeds.h"
#include "launch/javaVm.h"
#include "launch/launchContext.h"
#include "runtime/defaultClassArchive.h"
#include "runtime/javaRuntimeSearch.h"
#include "util/pathText.h"
#include "util/privateDirectory.h"
#include "util/processGlobals.h"
#include "util/programCacheSweep.h"
#include "util/strings.h"

namespace {

// For a carried runtime that cannot run here (`shortfall`): has `vm` look
// for an installed runtime of the versions it asks for, else of the carried
// runtime's feature release `version` or later, or throws the message that
// says why there is none.
void useInstalledRuntimeInstead(javaVm* vm, int version,
                                const systemShortfall& shortfall) {
  javaVersionRange wanted = vm->getJavaVersionRange();
  if (!wanted.isSet()) wanted.min = version;
  javaRuntimeChoice choice;
  try {
    choice = chooseJavaRuntime(vm->getJavaProgram(), wanted);
  } catch (char* message) {
    delete[] message;
    throwMessage("%s", systemShortfallMessage(shortfall, wanted).c_str());
  }
  if (debug)
    printf(
        "runtime inside the program: not used, it %s; %s is used instead "
        "(%s)\n",
        shortfall.detail.c_str(), choice.program.c_str(),
        wanted.describe().c_str());
  vm->setJavaVersionRange(wanted);
}

}  // namespace

void offerCarriedRuntime(javaVm* vm, launchContext& launch) {
  // A launch that "javapath" decides does not even look.
  if (javaPathDecides(vm->getJavaProgram(), vm->getJavaVersionRange())) return;
  ownedString program(launch.createResolvedOwnPath());
  runtimeRegion region;
  if (!readCarriedRuntime(program.get(), &region)) return;
  // Nothing is extracted for a runtime that cannot run here.
  systemNeeds needs;
  if (readCarriedSystemNeeds(program.get(), region, &needs)) {
    const char* libraryPath = getenv("LD_LIBRARY_PATH");
    systemShortfall shortfall = findSystemShortfall(
        needs, kOwnArchitecture, libraryPath ? libraryPath : "");
    if (shortfall.what != systemShortfall::none) {
      useInstalledRuntimeInstead(vm, region.version, shortfall);
      return;
    }
  }
  std::string passedOver;
  std::string directory = programCacheDirectory(program.get(), &passedOver);
  std::string why;  // each choice passed over, for the message
  for (const std::string& note : textLines(passedOver)) {
    if (debug) printf("cache directory: %s\n", note.c_str());
    why += (why.empty() ? "" : "; ") + note;
  }
  if (directory.empty())
    throwMessage(
        "Unable to use the Java runtime inside '%s': there is no cache "
        "directory to extract it into (%s); set XDG_CACHE_HOME to a "
        "directory of your own",
        program.get(), why.c_str());
  extractedRuntime runtime =
      provideExtractedRuntime(program.get(), region, directory);
  if (debug)
    printf("runtime inside the program: %s (%s)\n", runtime.home.c_str(),
           runtime.note.c_str());
  launch.holdInUse(std::move(runtime.inUse));
  recordProgramUse(directory, program.get());
  if (runtime.madeNow)
    sweepOrphanedPrograms(directoryOf(directory), baseName(directory),
                          time(nullptr));
  // Also for a runtime in place: a dump that was killed is tried again.
  createDefaultClassArchiveLater(runtime.home);
  vm->setCarriedRuntime(runtime.home + "/bin/java", region.version);
}
