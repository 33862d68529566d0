// One configuration source and the interpreter of its directives, which act
// on a launch description. A source is a file, or a text handed in whole
// (the comment of the archive appended to the executable).
#ifndef LAUNCHER_CONFIG_CONFIGFILE_H
#define LAUNCHER_CONFIG_CONFIGFILE_H

#include <string>

#include "config/parseContext.h"
#include "util/pathTrust.h"

class javaVm;

class configFile {
 public:
  // File source: takes over `name` and reads the whole file now, through
  // readConfigurationFile (configSource.h): throws "Unable to open '%s'"
  // when it cannot be read, and refuses a file that another user owns or
  // may write.
  configFile(char* name, javaVm* vm);
  // File source in a directory: takes over `name`, the path of the entry
  // `entry` of the directory open at `directoryFd`, and reads the entry
  // through that descriptor, as above.
  configFile(char* name, javaVm* vm, int directoryFd, const char* entry);
  // Handed-in text: takes over `name` and `text` (a writable owned buffer).
  configFile(char* name, javaVm* vm, char* text);
  // Frees the strings; the launch description is not touched.
  ~configFile();
  configFile(const configFile&) = delete;
  configFile& operator=(const configFile&) = delete;

  // Borrowed; the source's path (the executable's for the archive comment).
  const char* getName() const { return name; }
  // Borrowed; the canonical directory against which relative paths resolve.
  const char* getDirectory() const { return directory; }

  // Carries out every directive of the text in order, nested sources depth
  // first, all in one parse context (parseContext.h): the first source's;
  // throws the first failure. Cuts the text in place, so a source is
  // parsed once. A source that includes itself, directly or through others,
  // ends with "Configuration '%s' includes itself.". Nesting is bounded:
  // a source more than kMaxNesting levels below the first, or more than
  // kMaxSources sources in one parse of a first source (files that include
  // the next one twice would otherwise grow exponentially), ends the launch
  // with a message naming the source that went over.
  void parse();
  static constexpr int kMaxNesting = 16;
  static constexpr int kMaxSources = 1000;
  // Carries out one trimmed line (writable; it is cut in place).
  void parseLine(char* line);

  // The directory directives take the raw argument; addJars adds to the boot
  // path when `boot` is non-zero, else to the class path.
  void includeDir(const char* argument);
  void addJars(const char* argument, int boot);
  void copyEnvironment(const char* variable);

 private:
  javaVm* vm;       // borrowed; outlives this object
  char* name;       // owned
  char* directory;  // owned
  // The canonical path of the source, or its name where that cannot be
  // resolved: what tells a source that includes itself.
  std::string identity;
  std::string text;
  // The parse this source is part of: its own when it is the first source,
  // else the first source's (set by parseNested).
  parseContext ownContext;
  parseContext* context = &ownContext;

  // Parses `nested`, a source this one includes, in this parse's context.
  void parseNested(configFile& nested);
  // What the directives name for Java is checked through it.
  pathTrust trust;
};

// Carries out a directive that the common table does not know. Returns 0
// when it did, any other value when it does not know it either. Both
// deliverables currently know none and return -1 (specialDirective.cc).
int specialDirective(javaVm* vm, configFile* source, const char* keyword,
                     const char* argument);

#endif
