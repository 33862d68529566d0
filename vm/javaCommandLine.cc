/*
 * Builds the option list once, at construction. The class path comes first, with the own archive
 * at its front when it moves there, then the boot class path option, then the VM options. The list
 * borrows the description's strings and the joined paths this object owns, so neither may change
 * while it is in use. The echo methods print that same list for debug output.
 */
#include "vm/javaCommandLine.h"

#include <cstdio>

#include "util/platformConventions.h"
#include "util/processGlobals.h"
#include "vm/javaRuntimeVersion.h"

namespace {

// Versions 1 to 8 only. An unknown version, 0, does not count, so there the own archive goes to
// the class path.
bool knownBeforeJava9(int version) { return version >= 1 && version < 9; }

}  // namespace

javaCommandLine::javaCommandLine(const javaVm& vm, int runtimeVersion,
                                 form how)
    : vm(vm), how(how) {
  const stringArray& boot = vm.getBootPath();
  // The own file is moved from the boot path to the front of the class
  // path, unless the runtime is known to need it on the boot path.
  int ownIndex = -1;
  if (vm.getOwnArchive() && !knownBeforeJava9(runtimeVersion))
    ownIndex = boot.find(vm.getOwnArchive(), getFileStrCmp());

  stringArray classEntries;
  stringArray bootEntries;
  // ownIndex stays -1 when there is no own archive, the runtime is older than Java 9, or the
  // archive is not on the boot path. For example, boot [own, a] on Java 11 gives class [own, then
  // the class path] and boot [a].
  if (ownIndex >= 0) classEntries.append(createStringCopy(boot[ownIndex]));
  const stringArray& rest = vm.getClassPath();
  for (int i = 0; i < rest.size(); i++)
    classEntries.append(createStringCopy(rest[i]));
  for (int i = 0; i < boot.size(); i++)
    if (i != ownIndex) bootEntries.append(createStringCopy(boot[i]));

  if (classEntries.size() > 0) classPath.reset(vm.createPath(&classEntries));
  if (bootEntries.size() > 0) {
    // joined is freed at the end of this block, after bootOption has been built from it.
    ownedString joined(vm.createPath(&bootEntries));
    bootOption.reset(
        createString(getBootClassPathOption(runtimeVersion), joined.get()));
  }

  if (classPath) {
    if (how == forChildProcess) {
      // The child form stores "-cp" and the path as options 0 and 1. They point into classPath,
      // which must live as long as this object.
      options.push_back(const_cast<char*>("-cp"));
      options.push_back(classPath.get());
    } else {
      classPathOption.reset(
          createString("-Djava.class.path=", classPath.get()));
      options.push_back(classPathOption.get());
    }
  }
  if (bootOption) options.push_back(bootOption.get());
  const stringArray& vmOptions = vm.getVmOptions();
  for (int i = 0; i < vmOptions.size(); i++) options.push_back(vmOptions[i]);
}

void javaCommandLine::echoHead(const char* program) const {
  if (!debug) return;
  printf("%s ", program);
  size_t first = 0;
  // Those first two options are echoed as "-classpath" and the path, then skipped in the loop
  // below.
  if (classPath && how == forChildProcess) {
    printf("-classpath %s ", classPath.get());
    first = 2;  // "-cp" and the path
  }
  for (size_t i = first; i < options.size(); i++) printf("%s ", options[i]);
  // Nothing follows the main class: echoParams puts a blank before each parameter, and callMain
  // ends the line.
  printf("%s", vm.getMainClass());
}

void javaCommandLine::echoParams() const {
  if (!debug) return;
  const stringArray& params = vm.getParamList();
  for (int i = 0; i < params.size(); i++) printf(" %s", params[i]);
}
