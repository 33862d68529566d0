// The runtime that launcher-pack links for an application with the JDK's
// jlink, kept in launcher-pack's own cache, "launcher-pack" in the user's
// cache directory (private: it and the directory above it must be the
// user's own and writable by nobody else, each file the user's own regular
// file), so that packing again copies bytes instead of linking. It holds
// "modules-<key>" (the modules chosen for a set of jars) and
// "runtime-<key>.region" (a linked runtime as a region; the eight used
// last are kept). Without a cache the link happens in a temporary
// directory, and a note says so.
//
// Design: docs/carried-runtime.md.
#ifndef LAUNCHER_PACK_LINKEDRUNTIME_H
#define LAUNCHER_PACK_LINKEDRUNTIME_H

#include <string>
#include <vector>

struct runtimeRequest {
  std::string jdk;  // a JDK's home, or "auto": the launcher's own search
  std::vector<std::string> addModules;  // "--add-modules", comma lists
  std::string locales;                  // "--locales": "" for the default list
  // "--allow-untrusted-jdk": a JDK that other users could change is only
  // warned about (jdkTrust.h).
  bool allowUntrustedJdk = false;
  // "--system-libraries": the shared libraries that the runtime needs from
  // the system are copied into it ("carry"), or left to the system the
  // program runs on ("leave"); see systemLibraries.h.
  bool carrySystemLibraries = true;
};

// A JDK to link from.
struct jdkHome {
  std::string home;     // canonical
  int version = 0;      // feature release
  std::string release;  // its release file
};

// The JDK that `jdk` names: a home directory, or "auto" for the one the
// launcher's runtime search finds (JAVA_HOME, then java on PATH, then the
// installed runtimes). Throws when it has no jlink and jdeps, no release
// file, or is older than Java 11.
jdkHome findJdk(const std::string& jdk);

class linkedRuntime {
 public:
  // Chooses the modules for `jars` (the application and its libraries) and
  // links them, or takes the linked runtime from the cache. Throws an owned
  // message string when jlink fails or the cache cannot be written, and,
  // before any of its tools runs, when other users could change the JDK
  // (checkJdkTrust) and the request does not allow it.
  linkedRuntime(const runtimeRequest& request,
                const std::vector<std::string>& jars);
  // Removes the temporary directory, if one was used.
  ~linkedRuntime();
  linkedRuntime(const linkedRuntime&) = delete;
  linkedRuntime& operator=(const linkedRuntime&) = delete;

  // The region file to copy into the packed program.
  const std::string& regionFile() const { return region; }
  // The chosen modules, sorted.
  const std::vector<std::string>& modules() const { return chosen; }
  // What packing says about it: where it came from, fall-backs.
  const std::vector<std::string>& notes() const { return told; }

 private:
  void openCache();
  std::vector<std::string> chooseModules(const runtimeRequest& request,
                                         const std::vector<std::string>& jars);
  void link(const std::string& target);

  jdkHome jdk;
  std::string cache;  // the cache directory, or the temporary one
  bool temporary = false;
  std::string region;
  std::vector<std::string> chosen;
  std::vector<std::string> options;
  bool carryLibraries = true;
  std::vector<std::string> told;
};

#endif
