// Elsewhere the entry point comes from the libjvm of the runtime that the
// search chooses, loaded when the launch needs it: the program depends on no
// Java runtime when it is linked, so a packed file runs wherever a runtime
// is installed.
#include <dlfcn.h>
#include <sys/utsname.h>

#include <set>
#include <string>
#include <vector>

#include "archive/elfDependencies.h"
#include "runners/inProcess/jniVmMac.h"
#include "runtime/carriedLibraries.h"
#include "runtime/javaRuntimeSearch.h"
#include "runtime/loadFailure.h"
#include "runtime/runtimeHome.h"
#include "util/pathServices.h"
#include "util/posixFile.h"
#include "util/strings.h"

namespace {

// The directory name of the machine in an old runtime's jre/lib/<arch>.
std::string oldLayoutArchitecture() {
  struct utsname names;
  if (uname(&names) != 0) return "amd64";
  std::string machine = names.machine;
  return machine == "x86_64" ? "amd64" : machine == "i686" ? "i386" : machine;
}

// The libjvm of the runtime whose java program is `program`: lib/server,
// or the Java 8 layouts (jre/lib/<arch>/server for a JDK, lib/<arch>/server
// for a JRE), then the client variants. "" when there is none.
std::string findJvmLibrary(const std::string& program) {
  std::string home = runtimeHomeOfProgram(program.c_str());
  if (home.empty()) return "";
  std::string arch = oldLayoutArchitecture();
  for (const char* kind : {"server", "client"}) {
    for (const std::string& directory :
         {home + "/lib/", home + "/jre/lib/" + arch + "/",
          home + "/lib/" + arch + "/"}) {
      std::string library = directory + kind + "/libjvm.so";
      if (testFile(library.c_str())) return library;
    }
  }
  return "";
}

// Loads the library `path`, after those in lib/ of the runtime at `home`
// that it needs, theirs first. A library loaded so serves every later need
// of its soname, wherever the needing library looks. One that fails to load
// is left for the loading of libjvm to name.
void loadWithCarriedNeeds(const std::string& path, const std::string& home,
                          std::set<std::string>* visited) {
  elfDependencies dependencies;
  try {
    if (!readElfDependencies(path, &dependencies)) return;
  } catch (char* message) {
    ownedString guard(message);
    return;
  }
  for (const std::string& soname : dependencies.needed) {
    std::string carried = home + "/lib/" + soname;
    if (soname.find('/') != std::string::npos ||
        !visited->insert(soname).second || !testFile(carried.c_str()))
      continue;
    loadWithCarriedNeeds(carried, home, visited);
    // Never closed: the VM that needs it lives until the process ends.
    dlopen(carried.c_str(), RTLD_LAZY | RTLD_LOCAL);
  }
}

// Loads the shared libraries that launcher-pack carried with the runtime at
// `home` (runtime/carriedLibraries.h), each after its own carried needs.
// The runtime's programs find them in lib/ through their run path, which
// this program has none of; libjvm and the libraries that the runtime
// loads by name (libfontconfig) would not find them, nor what they need.
void loadCarriedLibraries(const std::string& home) {
  std::string record;
  if (!readWholeFile(home + "/" + kCarriedLibrariesEntry, &record)) return;
  std::set<std::string> visited;
  for (const carriedLibrary& library : parseCarriedLibraries(record)) {
    std::string path = home + "/lib/" + library.soname;
    if (library.soname.find('/') != std::string::npos ||
        !visited.insert(library.soname).second)
      continue;
    loadWithCarriedNeeds(path, home, &visited);
    dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  }
}

}  // namespace

jniCreateVmFunction loadJniCreateVm(javaVm* vm) {
  javaRuntimeChoice choice = vm->chooseRuntime();
  const char* program = choice.program.c_str();
  std::string library = findJvmLibrary(choice.program);
  if (library.empty())
    throwMessage("The Java runtime '%s' has no Java VM library (libjvm.so).",
                 program);
  loadCarriedLibraries(runtimeHomeOfProgram(program));
  // Never closed: the VM lives until the process ends.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    std::string error = dlerror();
    std::string explained = explainLoadFailure(error);
    if (explained.empty())
      throwMessage("Unable to load the Java VM of the runtime '%s': %s",
                   program, error.c_str());
    throwMessage("Unable to load the Java VM of the runtime '%s': %s (%s)",
                 program, explained.c_str(), error.c_str());
  }
  void* entry = dlsym(handle, "JNI_CreateJavaVM");
  if (!entry)
    throwMessage("Unable to load the Java VM of the runtime '%s': %s", program,
                 dlerror());
  return reinterpret_cast<jniCreateVmFunction>(entry);
}
