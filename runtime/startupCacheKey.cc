#include "runtime/startupCacheKey.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "util/pathServices.h"
#include "util/pathText.h"
#include "util/posixFile.h"
#include "util/strings.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// True for an option that handles class data sharing itself, or that reads
// options from a file the key does not cover.
bool conflicts(const std::string& option) {
  if (option.empty()) return false;
  if (option[0] == '@') return true;  // an argument file of the java program
  if (startsWith(option, "-Xshare")) return true;
  if (!startsWith(option, "-XX:")) return false;
  static const char* const kParts[] = {
      "SharedArchiveFile",       "ArchiveClassesAtExit",
      "DumpLoadedClassList",     "SharedClassListFile",
      "SharedArchiveConfigFile", "AOT",
      "VMOptionsFile",           "Flags="};
  for (const char* part : kParts)
    if (option.find(part) != std::string::npos) return true;
  return false;
}

// The processor's vendor and model (CPUID leaves 0 and 1): the code that a
// Java 24+ cache may carry is compiled for it.
std::string processorModel() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return "";
  char vendor[13];
  memcpy(vendor, &b, 4);
  memcpy(vendor + 4, &d, 4);
  memcpy(vendor + 8, &c, 4);
  vendor[12] = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return vendor;
  char signature[16];
  snprintf(signature, sizeof signature, " %08x", a);
  return std::string(vendor) + signature;
#else
  return "";
#endif
}

// False for a system property that changes nothing the runtime archives or
// checks (some differ on every launch, such as the environment dump's path,
// and the copyenv values are secrets); true for every other option,
// properties that choose the class loader or the modules among them.
bool mattersToTheArchive(const char* option) {
  return !startsWith(option, "-D") ||
         startsWith(option, "-Djava.system.class.loader=") ||
         startsWith(option, "-Djdk.module.");
}

}  // namespace

const char* const vmOptionVariables::kNames[3] = {
    "JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS", "_JAVA_OPTIONS"};

vmOptionVariables vmOptionVariables::ofEnvironment(bool javaProgram) {
  auto valueOf = [](const char* name) -> std::string {
    const char* value = getenv(name);
    return value ? value : "";
  };
  vmOptionVariables variables;
  variables.toolOptions = valueOf("JAVA_TOOL_OPTIONS");
  if (javaProgram) variables.launcherOptions = valueOf("JDK_JAVA_OPTIONS");
  variables.lastOptions = valueOf("_JAVA_OPTIONS");
  return variables;
}

std::vector<std::string> vmOptionVariables::allOptions(
    const stringArray& vmOptions) const {
  std::vector<std::string> all = words(toolOptions);
  for (const std::string& option : words(launcherOptions))
    all.push_back(option);
  for (int i = 0; i < vmOptions.size(); i++) all.push_back(vmOptions[i]);
  for (const std::string& option : words(lastOptions)) all.push_back(option);
  return all;
}

std::string cacheRefusal(const javaCommandParts& parts,
                         const vmOptionVariables& variables) {
  struct {
    const char* name;
    const std::string& text;
  } sources[] = {{"JAVA_TOOL_OPTIONS", variables.toolOptions},
                 {"JDK_JAVA_OPTIONS", variables.launcherOptions},
                 {"_JAVA_OPTIONS", variables.lastOptions}};
  for (const auto& source : sources)
    for (const std::string& option : words(source.text))
      if (conflicts(option))
        return std::string(source.name) + " holds '" + option + "'";
  const stringArray& vmOptions = *parts.vmOptions;
  for (int i = 0; i < vmOptions.size(); i++)
    if (conflicts(vmOptions[i]))
      return std::string("the VM option '") + vmOptions[i] + "'";

  bool anyClassPath = parts.classPath->size() > 0 || parts.ownArchive;
  if (!anyClassPath) return "no class path";
  for (const stringArray* list : {parts.classPath, parts.bootPath})
    for (int i = 0; i < list->size(); i++) {
      struct stat status;
      if (stat((*list)[i], &status) == 0 && S_ISDIR(status.st_mode))
        return std::string("'") + (*list)[i] +
               "' on the class path is a directory";
    }
  return "";
}

std::vector<std::string> manifestClassPathFiles(const javaCommandParts& parts,
                                                jarClassPathReader read) {
  const size_t kMostFiles = 10000;
  std::vector<std::string> jars;  // to read: the class path, then what they add
  if (parts.ownArchive) jars.push_back(parts.ownArchive);
  for (int i = 0; i < parts.classPath->size(); i++)
    jars.push_back((*parts.classPath)[i]);
  std::set<std::string> seen(jars.begin(), jars.end());
  std::vector<std::string> added;
  for (size_t next = 0; next < jars.size() && added.size() < kMostFiles;
       next++) {
    std::string directory = directoryOf(jars[next]);
    for (const std::string& entry : read(jars[next])) {
      if (entry.empty()) continue;
      std::string file = entry[0] == '/' ? entry : directory + "/" + entry;
      if (!seen.insert(file).second) continue;
      added.push_back(file);
      jars.push_back(file);
      if (added.size() == kMostFiles) break;
    }
  }
  return added;
}

std::string cacheKeyText(const javaCommandParts& parts,
                         const cacheKeyInputs& inputs) {
  std::string text = "runtime\n" + inputs.javaProgram + "\n";
  if (!inputs.runtimeHome.empty()) {
    text += readSmallFile(inputs.runtimeHome + "/release");
    // The runtime's class image: an archive made over another is refused.
    text +=
        "modules " + fileSignature(inputs.runtimeHome + "/lib/modules") + "\n";
  }
  auto addEntries = [&](const char* name, const stringArray& list) {
    text += std::string(name) + "\n";
    for (int i = 0; i < list.size(); i++) {
      text += absoluteFormOf(list[i]) + " " + fileSignature(list[i]) + "\n";
    }
  };
  if (parts.ownArchive)
    text += std::string("own\n") + parts.ownArchive + " " +
            fileSignature(parts.ownArchive) + "\n";
  addEntries("class path", *parts.classPath);
  addEntries("boot path", *parts.bootPath);
  text += "manifest class path\n";
  for (const std::string& file : inputs.manifestFiles)
    text += absoluteFormOf(file) + " " + fileSignature(file) + "\n";
  const stringArray& vmOptions = *parts.vmOptions;
  text += "options\n";
  for (int i = 0; i < vmOptions.size(); i++)
    if (mattersToTheArchive(vmOptions[i]))
      text += std::string(vmOptions[i]) + "\n";
  text += "JAVA_TOOL_OPTIONS " + inputs.variables.toolOptions + "\n";
  text += "JDK_JAVA_OPTIONS " + inputs.variables.launcherOptions + "\n";
  text += "_JAVA_OPTIONS " + inputs.variables.lastOptions + "\n";
  text += "collector " + inputs.collector + "\n";
  if (inputs.version >= 24) text += "processor " + processorModel() + "\n";
  return text;
}

bool shapesTheArchive(const char* option) {
  // Other system properties stay off the creation's command line, which
  // every user can read: among them are the copyenv values.
  if (!mattersToTheArchive(option)) return false;
  // Agents would run in the background process; logs, recordings and the
  // files written on errors would be written by it.
  static const char* const kPrefixes[] = {"-javaagent:",
                                          "-agentlib:",
                                          "-agentpath:",
                                          "-Xrun",
                                          "-Xlog",
                                          "-Xloggc:",
                                          "-verbose",
                                          "-XX:LogFile=",
                                          "-XX:+LogVMOutput",
                                          "-XX:StartFlightRecording",
                                          "-XX:FlightRecorderOptions",
                                          "-XX:ErrorFile=",
                                          "-XX:HeapDumpPath=",
                                          "-XX:+HeapDumpOnOutOfMemoryError",
                                          "-XX:OnError=",
                                          "-XX:OnOutOfMemoryError=",
                                          "-splash:",
                                          "-XshowSettings"};
  // What makes the java program show something instead of working.
  static const char* const kWords[] = {
      "-Xdebug",   "-Xnoagent",      "-version", "-showversion",
      "--version", "--show-version", "--dry-run"};
  for (const char* prefix : kPrefixes)
    if (startsWith(option, prefix)) return false;
  for (const char* word : kWords)
    if (strcmp(option, word) == 0) return false;
  return true;
}

bool loadsAnAgent(const std::string& option) {
  for (const char* prefix :
       {"-javaagent:", "-agentlib:", "-agentpath:", "-Xrun"})
    if (startsWith(option, prefix)) return true;
  return false;
}
