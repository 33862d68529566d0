/*
 * Builds a launch's Java options once, in the constructor, then keeps them as borrowed char
 * pointers into its own joined strings and into the caller's parts; the two echo methods print
 * them for the debug trace. The constructor decides where the launcher's own archive goes, copies
 * the entries, joins them into path lists and records the options in their final order.
 */
#include "runtime/javaCommandLine.h"

#include <cstdio>

#include "runtime/javaRuntimeVersion.h"
#include "util/platformConventions.h"
#include "util/processGlobals.h"

namespace {

// An unknown version, 0, falls outside this range, so the own file then goes on the class path.
bool knownBeforeJava9(int version) { return version >= 1 && version < 9; }

}  // namespace

javaCommandLine::javaCommandLine(const javaCommandParts& parts,
                                 int runtimeVersion, form how)
    : parts(parts), how(how) {
  const stringArray& boot = *parts.bootPath;
  // The own file is moved from the boot path to the front of the class
  // path, unless the runtime is known to need it on the boot path.
  int ownIndex = -1;
  // ownIndex stays -1 when there is no own archive, when the runtime is known to be older than
  // Java 9, or when the boot path does not hold the archive; every boot entry then stays where it
  // is.
  if (parts.ownArchive && !knownBeforeJava9(runtimeVersion))
    ownIndex = boot.find(parts.ownArchive, getFileStrCmp());

  stringArray classEntries;
  stringArray bootEntries;
  if (ownIndex >= 0) classEntries.append(createStringCopy(boot[ownIndex]));
  const stringArray& rest = *parts.classPath;
  for (int i = 0; i < rest.size(); i++)
    classEntries.append(createStringCopy(rest[i]));
  for (int i = 0; i < boot.size(); i++)
    if (i != ownIndex) bootEntries.append(createStringCopy(boot[i]));

  if (classEntries.size() > 0) classPath.reset(createPathList(classEntries));
  if (bootEntries.size() > 0) {
    ownedString joined(createPathList(bootEntries));
    bootOption.reset(
        createString(getBootClassPathOption(runtimeVersion), joined.get()));
  }

  if (classPath) {
    if (how == forChildProcess) {
      options.push_back(const_cast<char*>("-cp"));
      options.push_back(classPath.get());
    } else {
      classPathOption.reset(
          createString("-Djava.class.path=", classPath.get()));
      options.push_back(classPathOption.get());
    }
  }
  if (bootOption) options.push_back(bootOption.get());
  const stringArray& vmOptions = *parts.vmOptions;
  for (int i = 0; i < vmOptions.size(); i++) options.push_back(vmOptions[i]);
  if (parts.addedOptions)
    for (const std::string& option : *parts.addedOptions)
      options.push_back(const_cast<char*>(option.c_str()));
}

void javaCommandLine::echoHead(const char* program) const {
  if (!debug) return;
  printf("%s ", program);
  size_t first = 0;
  if (classPath && how == forChildProcess) {
    printf("-classpath %s ", classPath.get());
    // Skips the "-cp" pair that the constructor put first, as it was already printed as
    // -classpath.
    first = 2;  // "-cp" and the path
  }
  for (size_t i = first; i < options.size(); i++) printf("%s ", options[i]);
  printf("%s", parts.mainClass);
}

void javaCommandLine::echoParams() const {
  if (!debug) return;
  const stringArray& params = *parts.params;
  for (int i = 0; i < params.size(); i++) printf(" %s", params[i]);
}
