#include "driver/driver.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "archive/zipComment.h"
#include "carried/carriedRuntime.h"
#include "carried/desktopRegion.h"
#include "config/configFile.h"
#include "config/environmentDump.h"
#include "config/vmOptionsFiles.h"
#include "desktop/switches.h"
#include "forwarding/forwardClient.h"
#include "launch/javaVm.h"
#include "launch/launchContext.h"
#include "util/canonicalPath.h"
#include "util/internalError.h"
#include "util/pathServices.h"
#include "util/processGlobals.h"
#include "util/stringArray.h"
#include "util/strings.h"

namespace {

// What the command line asks of the launch besides the parameters.
struct launchSwitches {
  bool shell = false;    // "+SHELL": forward instead of starting Java
  bool version = false;  // "+VERSION": print the version, start nothing
  // "+OPEN": forward the files when there are any, else start Java (what a
  // desktop entry's "%F" needs: a menu launch names no file)
  bool open = false;
  // "+INSTALL", "+UNINSTALL", "+SERVICE-UNIT": that job instead of Java
  desktopSwitch desktop = desktopSwitch::none;
  // The source named by "+CONFIG", read at once; null without one.
  std::unique_ptr<configFile> configGiven;
};

// Scans the arguments after argument 0: the switches set `debug` and the
// returned switches, every other argument becomes a parameter of `vm`. The
// file after "+CONFIG" is read as soon as it is named. From a "--" on,
// nothing is a switch or a "-J-" option any more: names that a shell's
// wildcard made ("myapp -- *.txt") stay parameters. The "--" itself is a
// parameter too, as applications may look for it.
launchSwitches scanCommandLine(const launchContext& launch, javaVm* vm) {
  launchSwitches switches;
  debug = 0;
  char** argv = launch.getArgv();
  bool options = true;
  for (int i = 1; i < launch.getArgc(); i++) {
    const char* argument = argv[i];
    // After "--" and for what is no switch alike: a parameter.
    // NOLINTNEXTLINE(bugprone-branch-clone)
    if (!options) {
      vm->addParam(createStringCopy(argument));
    } else if (strcmp(argument, "--") == 0) {
      options = false;
      vm->markEndOfOptions();
      vm->addParam(createStringCopy(argument));
    } else if (strcmp(argument, "+GUI") == 0) {
      continue;
    } else if (strcmp(argument, "+SHELL") == 0) {
      switches.shell = true;
    } else if (strcmp(argument, "+OPEN") == 0) {
      switches.open = true;
    } else if (desktopSwitchOf(argument) != desktopSwitch::none) {
      switches.desktop = desktopSwitchOf(argument);
    } else if (strcmp(argument, "+DEBUG") == 0) {
      debug = 1;
    } else if (strcmp(argument, "+VERSION") == 0) {
      switches.version = true;
    } else if (strcmp(argument, "+CONFIG") == 0) {
      if (i + 1 >= launch.getArgc())
        throw createStringCopy("+CONFIG must be followed by a path");
      switches.configGiven = std::make_unique<configFile>(
          createAbsolutePath(nullptr, argv[++i]), vm);
    } else {
      vm->addParam(createStringCopy(argument));
    }
  }
  vm->endCommandLine();
  return switches;
}

// The parameters that "+SHELL" hands to a running instance: the files, so
// every parameter but the command line's "--". The caller deletes the list.
stringArray* createForwardedParams(const javaVm& vm) {
  stringArray* forwarded = new stringArray;
  const stringArray& params = vm.getParamList();
  for (int i = 0; i < params.size(); i++)
    if (i != vm.getEndOfOptionsIndex())
      forwarded->append(createStringCopy(params[i]));
  return forwarded;
}

// Throws the message for a launch that found no configuration source at
// all, naming the places it looked.
[[noreturn]] void throwNoConfiguration(const char* candidate,
                                       const char* exePath) {
  throwMessage(
      "No configuration found: no +CONFIG file was given, '%s' does not "
      "exist, and '%s' carries no appended archive with a configuration "
      "comment.",
      candidate, exePath);
}

// The one configuration source of the launch: the "+CONFIG" file, else the
// candidate file beside the executable, else the archive comment
// `comment` (owned; null when the own file carries none).
std::unique_ptr<configFile> chooseConfigSource(launchSwitches& switches,
                                               const char* candidate,
                                               const char* ownPath,
                                               char* comment, javaVm* vm) {
  ownedString carried(comment);
  if (switches.configGiven) return std::move(switches.configGiven);
  struct stat status;
  if (stat(candidate, &status) == 0)
    return std::make_unique<configFile>(createStringCopy(candidate), vm);
  if (carried)
    return std::make_unique<configFile>(createStringCopy(ownPath), vm,
                                        carried.release());
  throwNoConfiguration(candidate, ownPath);
}

// Starts Java: the machine's and the user's VM options files add their
// options after the directives', the runtime that the program carries is
// offered (extracted when needed), the environment dump is written only
// now, when Java is sure to start, then the "-J-" parameters become VM
// options after all others and the runner runs.
void runJava(javaVm* vm, launchContext& launch) {
  const char* ownPath = launch.getOwnPath();
  addVmOptionsFiles(*vm, locateVmOptionsFiles(
                             vmOptionsId(readCarriedAppId(ownPath), ownPath)));
  offerCarriedRuntime(vm, launch);
  writeEnvironmentDump(*vm, launch);
  vm->migrateDashJ();
  vm->run(launch);
}

}  // namespace

char* createConfigCandidate(const char* exePath) {
  ownedString candidate(createString(exePath, ".config"));
  if (testFile(candidate.get())) return candidate.release();
  ownedString resolved(createCanonicalPath(exePath));
  if (!resolved) return candidate.release();
  return createString(resolved.get(), ".config");
}

int reportFailure(char* message) {
  printf("%s\n", message ? message : kOutOfMemoryMessage);
  fflush(stdout);
  delete[] message;
  return -2;
}

void configureAndRun(javaVm* vm, launchContext& launch, char* configPath) {
  ownedString candidate(configPath);
  launchSwitches switches = scanCommandLine(launch, vm);
  if (switches.version) {
    printf("launcher %s\n", LAUNCHER_VERSION);
    return;
  }

  const char* ownPath = launch.getOwnPath();
  ownedString comment(getZipComment(ownPath));
  if (comment) vm->addOwnArchive(createStringCopy(ownPath));

  std::unique_ptr<configFile> config = chooseConfigSource(
      switches, candidate.get(), ownPath, comment.release(), vm);
  if (debug) printf("using config file %s\n", config->getName());
  config->parse();

  ownedString resolved(launch.createResolvedOwnPath());
  vm->addVmOption(createString("-Dtavimor.executable.path=", resolved.get()));

  if (switches.desktop != desktopSwitch::none) {
    entryProgram program;
    program.path = ownPath;
    program.forwards = vm->getSocketPort() != 0;
    if (vm->getMainClass()) program.mainClass = vm->getMainClass();
    runDesktopSwitch(switches.desktop, program);
    return;
  }
  if (switches.shell || switches.open) {
    std::unique_ptr<stringArray> forwarded(createForwardedParams(*vm));
    if ((switches.shell || forwarded->size() > 0) &&
        forwardToRunningInstance(*forwarded, vm->getSocketPort()))
      return;
  }
  runJava(vm, launch);
}
