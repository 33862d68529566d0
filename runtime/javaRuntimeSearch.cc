#include "runtime/javaRuntimeSearch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "runtime/javaRuntimeVersion.h"
#include "util/pathServices.h"
#include "util/processGlobals.h"
#include "util/strings.h"

namespace {

const char kNoRuntimeFirstLine[] =
    "Unable to find a Java Runtime. Please download and install a Java "
    "Runtime from";
const char kDownloadLine[] =
    "https://www.tavimor.com/fenwrite/resources/javaruntime.html";

// Reads "17", or "1.8" as 8, at `text`; moves `text` past it. 0 when there
// is no number.
int readFeatureRelease(const char*& text) {
  if (*text < '0' || *text > '9') return 0;
  long value = strtol(text, const_cast<char**>(&text), 10);
  if (value == 1 && text[0] == '.' && text[1] >= '0' && text[1] <= '9') {
    text++;
    value = strtol(text, const_cast<char**>(&text), 10);
  }
  return value > 0 && value < 10000 ? (int)value : 0;
}

std::string& installedRuntimeRoot() {
  static std::string root;
  return root;
}

struct candidate {
  std::string program;
  int version;
  const char* rule;
};

std::string versionText(int version) {
  return version ? std::to_string(version) : "unknown version";
}

[[noreturn]] void throwNoneSatisfies(const javaVersionRange& range,
                                     const std::vector<candidate>& found) {
  std::string list;
  bool allOlder = !found.empty();
  std::set<std::string> listed;
  for (const candidate& c : found) {
    // The same runtime reached twice (PATH leads into an installed one) is
    // named once.
    if (!listed.insert(canonicalFormOf(c.program)).second) continue;
    list += (list.empty() ? "" : ", ") + c.program + " (" +
            versionText(c.version) + ")";
    if (c.version == 0 || c.version >= range.min) allOlder = false;
  }
  throwMessage(
      "This application needs %s. Found: %s. Install %s Java "
      "runtime or set JAVA_HOME.\n%s",
      range.describe().c_str(), list.empty() ? "none" : list.c_str(),
      allOlder || found.empty() ? "a newer" : "a suitable", kDownloadLine);
}

}  // namespace

bool javaVersionRange::admits(int version) const {
  if (version <= 0) return false;
  return (min == 0 || version >= min) && (max == 0 || version <= max);
}

std::string javaVersionRange::describe() const {
  if (max == 0) return "Java " + std::to_string(min) + " or later";
  if (min == max) return "Java " + std::to_string(min);
  return "Java " + std::to_string(min) + " to " + std::to_string(max);
}

bool parseJavaVersionRange(const char* text, javaVersionRange* range) {
  const char* p = text;
  int min = readFeatureRelease(p);
  if (min == 0) return false;
  int max = 0;
  if (*p == '-') {
    p++;
    max = readFeatureRelease(p);
    if (max == 0 || max < min) return false;
  }
  if (*p != 0) return false;
  range->min = min;
  range->max = max;
  return true;
}

char* createNoRuntimeMessage() {
  return createString(kNoRuntimeFirstLine,
                      (std::string("\n") + kDownloadLine).c_str());
}

bool javaPathDecides(const char* javaPath, const javaVersionRange& range) {
  if (!javaPath) return false;
  if (!range.isSet()) return true;
  int version = getProgramRuntimeVersion(javaPath);
  return version == 0 || range.admits(version);
}

namespace {

// chooseJavaRuntime with the installed runtimes listed by `listInstalled`,
// called only when the standard places are searched at all: most launches
// are decided by "javapath", JAVA_HOME or PATH.
javaRuntimeChoice choose(
    const char* javaPath, const javaVersionRange& range,
    const std::function<std::vector<std::string>()>& listInstalled,
    const offeredRuntime* carried = nullptr) {
  // Candidates are tried in order and the first that the range admits wins
  // at once: without a range that is the first one found, as it always was,
  // and a launch that JAVA_HOME decides looks no further.
  std::vector<candidate> found;
  auto wins = [&](const candidate& c) {
    if (!range.isSet() || range.admits(c.version)) return true;
    found.push_back(c);
    return false;
  };
  auto chosen = [](const candidate& c) {
    return javaRuntimeChoice{c.program, c.version, c.rule};
  };
  if (javaPath) {
    candidate c{javaPath, getProgramRuntimeVersion(javaPath), "javapath"};
    if (javaPathDecides(javaPath, range)) return chosen(c);
    found.push_back(c);
  }
  if (carried) {
    candidate c{carried->program, carried->version, "inside the program"};
    if (wins(c)) return chosen(c);
  }
  // Only a program that can run counts, as for a shell: a "java" without
  // execute permission is passed over for the next candidate.
  if (const char* home = getenv("JAVA_HOME")) {
    std::string program = std::string(home) + "/bin/java";
    if (isExecutableFile(program.c_str())) {
      candidate c{program, getProgramRuntimeVersion(program.c_str()),
                  "JAVA_HOME"};
      if (wins(c)) return chosen(c);
    }
  }
  if (char* onPath = createProgramPathOnPath("java")) {
    ownedString owned(onPath);
    candidate c{onPath, getProgramRuntimeVersion(onPath), "PATH"};
    if (wins(c)) return chosen(c);
  }
  // The installed runtimes stand in for a machine whose JAVA_HOME and PATH
  // lead to none, or to none that the range admits.
  std::vector<candidate> installed;
  for (const std::string& program : listInstalled())
    installed.push_back({program, getProgramRuntimeVersion(program.c_str()),
                         "installed runtime, newest first"});
  std::stable_sort(installed.begin(), installed.end(),
                   [](const candidate& a, const candidate& b) {
                     if (a.version != b.version) return a.version > b.version;
                     return a.program < b.program;
                   });
  for (const candidate& c : installed)
    if (wins(c)) return chosen(c);
  if (!range.isSet()) throw createNoRuntimeMessage();
  throwNoneSatisfies(range, found);
}

}  // namespace

javaRuntimeChoice chooseJavaRuntime(const char* javaPath,
                                    const javaVersionRange& range,
                                    const std::vector<std::string>& installed,
                                    const offeredRuntime* carried) {
  return choose(
      javaPath, range, [&] { return installed; }, carried);
}

javaRuntimeChoice chooseJavaRuntime(const char* javaPath,
                                    const javaVersionRange& range) {
  return choose(javaPath, range, [] {
    return findInstalledJavaPrograms(installedRuntimeRoot(), getenv("HOME"));
  });
}

javaRuntimeChoice chooseJavaRuntime(const char* javaPath,
                                    const javaVersionRange& range,
                                    const offeredRuntime* carried) {
  return choose(
      javaPath, range,
      [] {
        return findInstalledJavaPrograms(installedRuntimeRoot(),
                                         getenv("HOME"));
      },
      carried);
}

void setInstalledRuntimeRoot(const std::string& root) {
  installedRuntimeRoot() = root;
}

void traceRuntimeChoice(const javaRuntimeChoice& choice) {
  if (!debug) return;
  printf("java runtime %s (%s): %s\n", choice.program.c_str(),
         versionText(choice.version).c_str(), choice.reason.c_str());
}
