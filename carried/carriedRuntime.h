// The Java runtime that a packed program carries inside its own file (see
// carried/runtimeRegion.h): a property of the file, whatever configuration
// source the launch reads.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_CARRIED_CARRIEDRUNTIME_H
#define LAUNCHER_CARRIED_CARRIEDRUNTIME_H

class javaVm;
class launchContext;

// When the launcher's own file carries a runtime and the configuration
// does not decide the runtime by itself (javaPathDecides), first checks
// what the runtime records that it needs of the system (systemCheck.h):
// when this system falls short, nothing is extracted and `vm` asks for an
// installed runtime instead ("javaversion", else the carried runtime's
// feature release or later; "+DEBUG" says why), or the launch ends with
// systemShortfallMessage when none is installed. Otherwise makes sure it
// is extracted into the user's cache (programCacheDirectory, beside the
// start-up cache) and
// offers its java program to `vm` ahead of JAVA_HOME and PATH. The
// runtime stays marked in use for as long as the launch's Java runs
// (launchContext::holdInUse), the program's directory records the use
// (recordProgramUse), and a launch that extracted the runtime sweeps the
// directories of programs that are gone (sweepOrphanedPrograms). A runtime
// without its default class-data archive (just extracted, or its dump was
// killed) gets it made in the background once the launch has ended
// (createDefaultClassArchiveLater). Under "+DEBUG" one line says what
// happened, and one more for each cache directory passed over; a launch
// that "javapath" decides reads nothing. Throws an owned message string
// when the runtime is damaged or cannot be extracted, or the user has no
// cache directory to extract it into.
void offerCarriedRuntime(javaVm* vm, launchContext& launch);

#endif
