/*
 * Holds a launch's paths, options and parameters, and keeps three path lists apart. A skip entry
 * removes its first match from the class and boot paths and blocks later ones, and a boot entry
 * removes its match from the class path. The add methods take the strings they are given; an entry
 * that is refused is never released into a list.
 */
#include "launch/javaVm.h"

#include <cstring>

#include "util/pathText.h"
#include "util/platformConventions.h"
#include "util/stringBuffer.h"
#include "util/strings.h"

javaVm::javaVm()
    : exitCode(0),
      restartCode(0),
      socketPort(0),
      dumpOptionIndex(-1),
      endOfOptions(-1),
      commandLineEnd(-1),
      javaPath(nullptr),
      mainClass(nullptr),
      classIndex(classPath),
      bootIndex(bootPath),
      skipIndex(skipPath) {}

javaVm::~javaVm() {
  delete[] javaPath;
  delete[] mainClass;
}

char* javaVm::createPath(const stringArray* list) const {
  return createPathList(*list);
}

javaCommandParts javaVm::getCommandParts() const {
  javaCommandParts parts;
  parts.classPath = &classPath;
  parts.bootPath = &bootPath;
  parts.ownArchive = ownArchive.get();
  parts.vmOptions = &vmOptions;
  parts.mainClass = mainClass;
  parts.params = &params;
  return parts;
}

void javaVm::setJavaPath(char* s) {
  delete[] javaPath;
  javaPath = s;
}

javaRuntimeChoice javaVm::chooseRuntime() {
  javaRuntimeChoice choice =
      chooseJavaRuntime(javaPath, javaVersion, getCarriedRuntime());
  traceRuntimeChoice(choice);
  setJavaPath(createStringCopy(choice.program.c_str()));
  return choice;
}

void javaVm::setMainClass(char* s) {
  delete[] mainClass;
  // Dots become slashes in place: com.example.Main turns into com/example/Main.
  for (char* p = s; *p; p++)
    if (*p == '.') *p = '/';
  mainClass = s;
}

// The lists are searched only when their index says that they hold the
// entry: then the first match is removed, which moves the entries after it
// anyway.
void javaVm::removeFirstMatch(stringArray& list, foldedCounts& index,
                              const char* s) {
  // The index check spares the linear find when no entry matches.
  if (!index.contains(s)) return;
  int found = list.find(s, getFileStrCmp());
  // The index is updated from the stored entry before the list removes it.
  index.removed(list[found]);
  list.remove(found);
}

void javaVm::addPath(char* s) {
  ownedString entry(s);
  if (bootIndex.contains(s) || skipIndex.contains(s)) return;
  classIndex.added(s);
  classPath.append(entry.release());
}

void javaVm::addBootPath(char* s) {
  ownedString entry(s);
  removeFirstMatch(classPath, classIndex, s);
  if (skipIndex.contains(s)) return;
  bootIndex.added(s);
  bootPath.append(entry.release());
}

void javaVm::addOwnArchive(char* s) {
  // The copy is taken before addBootPath, which takes s and may drop it.
  ownArchive.reset(createStringCopy(s));
  addBootPath(s);
}

void javaVm::addSkipPath(char* s) {
  ownedString entry(s);
  removeFirstMatch(classPath, classIndex, s);
  removeFirstMatch(bootPath, bootIndex, s);
  skipIndex.added(s);
  skipPath.append(entry.release());
}

void javaVm::addVmOption(char* s) { vmOptions.append(s); }

void javaVm::addPrivateVmOption(char* s) {
  vmOptions.append(s);
  privateOptions.insert(s);
}

void javaVm::addParam(char* s) { params.append(s); }

stringArray* javaVm::getParams() const {
  stringArray* copies = new stringArray;
  // Each parameter is copied, so the returned array and its strings stand apart from params.
  for (int i = 0; i < params.size(); i++)
    copies->append(createStringCopy(params[i]));
  return copies;
}

void javaVm::clearParams() {
  while (params.size() > 0) params.remove(0);
  endOfOptions = -1;
  commandLineEnd = -1;
}

void javaVm::markEndOfOptions() {
  if (endOfOptions < 0) endOfOptions = params.size();
}

void javaVm::endCommandLine() { commandLineEnd = params.size(); }

void javaVm::migrateDashJ() {
  int i = 0;
  // `original` counts the parameters as they stood before any was moved.
  for (int original = 0; i < params.size(); original++) {
    // A parameter stays as written when it lies at or after the end-of-options mark and before the
    // command line's end. Example: with params -J-Xmx1g, a, -J-Dx and endOfOptions 1, the first
    // moves to vmOptions as -Xmx1g, and the third, original index 2, stays.
    bool literal = endOfOptions >= 0 && original >= endOfOptions &&
                   (commandLineEnd < 0 || original < commandLineEnd);
    if (!literal && startsWith(params[i], "-J-")) {
      vmOptions.append(createStringCopy(params[i] + 2));
      params.remove(i);
    } else {
      i++;
    }
  }
  endOfOptions = -1;
  commandLineEnd = -1;
}

void javaVm::requestEnvironmentDump() {
  // Only the first request records the position: the count of options at that time.
  if (dumpOptionIndex < 0) dumpOptionIndex = vmOptions.size();
}

void javaVm::addEnvironmentDumpOption(char* option) {
  // The option goes where the list ended at the request, ahead of options added later, or at the
  // end if the index lies beyond it.
  vmOptions.insert(
      dumpOptionIndex < vmOptions.size() ? dumpOptionIndex : vmOptions.size(),
      option);
}
