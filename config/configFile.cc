#include "config/configFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/configSource.h"
#include "config/parseContext.h"
#include "config/sourceText.h"
#include "launch/javaVm.h"
#include "util/canonicalPath.h"
#include "util/pathServices.h"
#include "util/platformConventions.h"
#include "util/stringArray.h"
#include "util/stringBuffer.h"
#include "util/strings.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Sets `identity` to the canonical path of the source `name` (its name
// where that cannot be resolved) and returns its canonical directory,
// resolved once here so that its entries are resolved against it without
// resolving it again. Each resolution is a system call per component.
char* createSourceDirectory(const char* name, std::string* identity) {
  ownedString canonical(createCanonicalPath(name));
  if (canonical) {
    *identity = canonical.get();
    // The parent of a resolved path is resolved already.
    return createPathIn(canonical.get(), "..");
  }
  *identity = name;
  ownedString parent(createAbsolutePath(name, ".."));
  return createAbsolutePath(parent.get(), "");
}

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

configFile::configFile(char* name, javaVm* vm)
    : configFile(name, vm, AT_FDCWD, name) {}

configFile::configFile(char* name, javaVm* vm, int directoryFd,
                       const char* entry)
    : vm(vm), name(name), directory(nullptr), trust(geteuid()) {
  ownedString guard(name);
  text = readConfigurationFile(directoryFd, entry, name);
  directory = createSourceDirectory(name, &identity);
  guard.release();
}

configFile::configFile(char* name, javaVm* vm, char* text)
    : vm(vm), name(name), directory(nullptr), trust(geteuid()) {
  ownedString guardName(name), guardText(text);
  this->text = text;
  directory = createSourceDirectory(name, &identity);
  guardName.release();
}

configFile::~configFile() {
  delete[] name;
  delete[] directory;
}

void configFile::parse() {
  parseContext::entered active(*context, name, identity, kMaxNesting,
                               kMaxSources);
  // The text ends at its first NUL byte, as a C string does.
  char* position = skipByteOrderMark(&text[0]);
  while (*position) {
    char* end = position;
    while (*end && !isLineBreak(*end)) end++;
    char* next = end;
    while (isLineBreak(*next)) next++;
    char* start = position;
    while (start < end && isBlank(*start)) start++;
    while (end > start && isBlank(end[-1])) end--;
    *end = 0;
    parseLine(start);
    position = next;
  }
}

void configFile::parseLine(char* line) {
  if (*line == 0 || *line == '#') return;
  const char* keyword = line;
  const char* argument = "";
  char* space = strchr(line, ' ');
  if (space) {
    *space = 0;
    argument = space + 1;
    while (isBlank(*argument)) argument++;
  }

  auto resolved = [&]() { return createPathIn(directory, argument); };
  // What Java reads or runs is trusted as the configuration is.
  auto trusted = [&](const char* what) {
    ownedString path(resolved());
    checkNamedPath(trust, path.get(), what);
    return path.release();
  };
  if (strcmp(keyword, "include") == 0) {
    configFile nested(resolved(), vm);
    parseNested(nested);
  } else if (strcmp(keyword, "includedir") == 0) {
    includeDir(argument);
  } else if (strcmp(keyword, "addpath") == 0) {
    vm->addPath(trusted("class path entry"));
  } else if (strcmp(keyword, "addjars") == 0) {
    addJars(argument, 0);
  } else if (strcmp(keyword, "addbootpath") == 0) {
    vm->addBootPath(trusted("boot class path entry"));
  } else if (strcmp(keyword, "addbootjars") == 0) {
    addJars(argument, 1);
  } else if (strcmp(keyword, "addskippath") == 0) {
    vm->addSkipPath(resolved());
  } else if (strcmp(keyword, "vmparam") == 0) {
    vm->addVmOption(createStringCopy(argument));
  } else if (strcmp(keyword, "mainclass") == 0) {
    vm->setMainClass(createStringCopy(argument));
  } else if (strcmp(keyword, "javapath") == 0) {
    vm->setJavaPath(trusted("Java program"));
  } else if (strcmp(keyword, "startupcache") == 0) {
    vm->setStartupCacheDirectory(*argument ? resolved() : createStringCopy(""));
  } else if (strcmp(keyword, "javaversion") == 0) {
    javaVersionRange range;
    if (!parseJavaVersionRange(argument, &range))
      throwMessage(
          "Invalid line 'javaversion %s': give a Java version such as 17 "
          "(17 or later) or a range such as 11-21",
          argument);
    vm->setJavaVersionRange(range);
  } else if (strcmp(keyword, "copyenv") == 0) {
    copyEnvironment(argument);
  } else if (strcmp(keyword, "exportenv") == 0) {
    // The dump is written only once Java is sure to start
    // (writeEnvironmentDump).
    vm->requestEnvironmentDump();
  } else if (strcmp(keyword, "addparam") == 0) {
    vm->addParam(createStringCopy(argument));
  } else if (strcmp(keyword, "clearparams") == 0) {
    vm->clearParams();
  } else if (strcmp(keyword, "restartcode") == 0) {
    vm->setRestartCode(atoi(argument));
  } else if (strcmp(keyword, "socket") == 0) {
    vm->setSocketPort(atoi(argument));
    vm->addVmOption(createString("-Dtavimor.socket=", argument));
  } else if (specialDirective(vm, this, keyword, argument) != 0) {
    ownedString visible(createVisibleText(keyword));
    throwMessage("Unrecognized directive '%s'", visible.get());
  }
}

void configFile::parseNested(configFile& nested) {
  nested.context = context;
  nested.parse();
}

void configFile::includeDir(const char* argument) {
  ownedString resolved(createPathIn(directory, argument));
  // The directory is checked, listed and its files opened through one
  // descriptor, so every file read comes from the directory checked.
  fileDescriptor dir = openConfigurationDirectory(resolved.get());
  if (!dir.valid()) return;
  std::string prefix = entryPathPrefix(resolved.get());
  for (const std::string& entry : listFilesWithSuffix(dir.get(), "config")) {
    configFile nested(createStringCopy((prefix + entry).c_str()), vm, dir.get(),
                      entry.c_str());
    parseNested(nested);
  }
}

void configFile::addJars(const char* argument, int boot) {
  const char* what = boot ? "boot class path entry" : "class path entry";
  ownedString resolved(createPathIn(directory, argument));
  // Checked, listed and its jars checked through one descriptor, as an
  // includedir's files are read.
  fileDescriptor dir = openClassPathDirectory(
      trust, resolved.get(), boot ? "boot class path" : "class path");
  if (!dir.valid()) return;
  std::string prefix = entryPathPrefix(resolved.get());
  std::string canonical =
      prefix.size() > 1 ? prefix.substr(0, prefix.size() - 1) : prefix;
  for (const std::string& name : listFilesWithSuffix(dir.get(), "jar")) {
    checkListedEntry(trust, dir.get(), canonical, name.c_str(), what);
    if (boot)
      vm->addBootPath(createStringCopy((prefix + name).c_str()));
    else
      vm->addPath(createStringCopy((prefix + name).c_str()));
  }
}

void configFile::copyEnvironment(const char* variable) {
  ownedString value(createEnvironmentValue(variable));
  if (!value) return;
  stringBuffer option;
  option.append("-Dtavimor.copyenv.");
  option.append(variable);
  option.append("=");
  option.append(value.get());
  // The environment is private to the user; a command line is not.
  vm->addPrivateVmOption(option.createString());
}
