#include "pack/packer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "archive/manifest.h"
#include "archive/mappedFile.h"
#include "archive/zipArchive.h"
#include "archive/zipComment.h"
#include "archive/zipFormat.h"
#include "archive/zipReader.h"
#include "archive/zipWriter.h"
#include "carried/desktopRegion.h"
#include "pack/debugSections.h"
#include "pack/directives.h"
#include "pack/jarMerge.h"
#include "pack/packedRuntime.h"
#include "pack/pendingOutput.h"
#include "util/pathServices.h"
#include "util/pathText.h"
#include "util/platformConventions.h"
#include "util/runningExecutable.h"
#include "util/strings.h"

namespace {

const int kEndRecordLength = zipFormat::kEndLength;
// True when both paths name one existing file.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void checkLauncher(const char* launcher) {
  if (getFileSize(launcher) < kEndRecordLength)
    throwMessage("launcher '%s' is too small to be a program", launcher);
  ownedString comment(getZipComment(launcher));
  if (comment)
    throwMessage(
        "launcher '%s' already carries an archive; name the bare "
        "launcher program",
        launcher);
}

// Refuses a jar that is no archive the way the launcher recognises one.
void checkJar(const char* jar) {
  if (getFileSize(jar) < kEndRecordLength)
    throwMessage("'%s' is not a ZIP archive: it is too small", jar);
  ownedString comment(getZipComment(jar));
  if (!comment)
    throwMessage("'%s' is not a ZIP archive: no end record ends the file", jar);
}

// The jars of `request`: the application, then its libraries.
std::vector<std::string> jarsOf(const packRequest& request) {
  std::vector<std::string> jars{request.jar};
  jars.insert(jars.end(), request.libraries.begin(), request.libraries.end());
  return jars;
}

// Refuses inputs that cannot make a packed program: jars that are no
// archives, a launcher that is none or carries one, an output that is one
// of the inputs.
void checkInputs(const packRequest& request) {
  std::vector<std::string> inputs = jarsOf(request);
  for (const std::string& jar : inputs) checkJar(jar.c_str());
  checkLauncher(request.launcher.c_str());
  inputs.push_back(request.launcher);
  if (!request.directivesFile.empty()) inputs.push_back(request.directivesFile);
  for (const std::string& input : inputs)
    if (sameFile(request.output, input))
      throwMessage("the output '%s' is also an input ('%s')",
                   request.output.c_str(), input.c_str());
}

// "8 GiB", "512 MiB", "3 KiB" for whole multiples, else "N bytes".
std::string describeSize(uint64_t size) {
  const char* units[] = {"TiB", "GiB", "MiB", "KiB"};
  for (int i = 0; i < 4; i++) {
    uint64_t unit = (uint64_t)1 << (10 * (4 - i));
    if (size >= unit && size % unit == 0)
      return std::to_string(size / unit) + " " + units[i];
  }
  return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

// The jars of a request, read and checked before anything is inflated.
class openedJars {
 public:
  explicit openedJars(const packRequest& request) {
    for (const std::string& path : jarsOf(request)) {
      readers.push_back(std::make_unique<zipReader>(path));
      jars.push_back(readers.back().get());
    }
    checkJarsBeforeInflating(jars, request.maxInflatedSize);
  }

  std::vector<const zipReader*> jars;  // the application first

 private:
  std::vector<std::unique_ptr<zipReader>> readers;
};

// The Main-Class of the application's manifest, or nothing when it has no
// manifest or names none. Throws when Java cannot read the manifest whole
// (the packed program would not start: the class path's jar fails to
// open) or when the main class holds a control byte.
std::optional<std::string> readApplicationMainClass(const std::string& jar) {
  std::optional<std::string> manifest =
      readArchiveEntry(jar.c_str(), "META-INF/MANIFEST.MF");
  if (!manifest) return std::nullopt;
  std::string problem = readJavaManifest(*manifest).problem;
  if (!problem.empty())
    throwMessage("Java cannot read the manifest of '%s' as it is: %s",
                 jar.c_str(), problem.c_str());
  std::optional<std::string> mainClass =
      findManifestAttribute(*manifest, "Main-Class");
  if (!mainClass || mainClass->empty()) return std::nullopt;
  if (holdsControlByte(*mainClass))
    throwMessage(
        "the Main-Class in the manifest of '%s' holds a control "
        "byte: '%s'",
        jar.c_str(), visibleText(*mainClass).c_str());
  return mainClass;
}

// The directives the packed program carries: the command line's, then the
// directives file's, each checked by the launcher's own reader; a
// "mainclass" line of `declared` (the manifest's) leads when neither names
// a main class.
std::string createDirectives(const packRequest& request,
                             const std::optional<std::string>& declared) {
  std::string commandText = createCommandDirectives(
      request.mainClass, request.vmParams, request.startupCache);
  std::string fileText;
  std::string fileOrigin;
  if (!request.directivesFile.empty()) {
    fileText =
        createFileDirectives(readDirectivesFile(request.directivesFile.c_str()),
                             request.directivesFile);
    fileOrigin = "directives file '" + request.directivesFile + "'";
  }

  ownedString sourceName(createAbsolutePath(nullptr, request.output.c_str()));
  std::string mainClass;
  {
    directiveCheck check(sourceName.get());
    check.check(commandText, "command line");
    check.check(fileText, fileOrigin);
    mainClass = check.mainClass();
  }
  if (mainClass.empty()) {
    if (!declared)
      throwMessage(
          "no main class: give --mainclass, a \"mainclass\" line in "
          "the directives file or a Main-Class in the manifest of "
          "'%s'",
          request.jar.c_str());
    commandText = createCommandDirectives(*declared, {}) + commandText;
  }

  std::string text = commandText + fileText;
  if (text.size() > kLargestComment)
    throwMessage(
        "the directives take %zu bytes, more than the %zu that an "
        "archive comment holds",
        text.size(), kLargestComment);
  return text;
}

// Writes the output: the launcher image, then the merged archive with
// `directives` as its comment. Every entry that is copied is checked on the
// way (writeMerge): a damaged one fails the packing instead of the packed
// program.
std::vector<std::string> writePacked(const packRequest& request,
                                     const std::vector<const zipReader*>& jars,
                                     const std::string& directives,
                                     const packedRuntime& runtime,
                                     const std::string& desktopRegion) {
  mergePlan plan = planMerge(jars, request.dropClassPath);
  mappedFile image(request.launcher);
  if (carriesDebugSections(image.data(), image.size()))
    plan.notes.insert(
        plan.notes.begin(),
        "warning: the launcher '" + request.launcher +
            "' carries debug information, which makes the packed program "
            "larger; pack a stripped launcher (built as Release)");
  pendingOutput output(request.output);
  output.write(reinterpret_cast<const char*>(image.data()), image.size());
  output.write(reinterpret_cast<const char*>(runtime.data()), runtime.size());
  output.write(desktopRegion.data(), desktopRegion.size());
  zipWriter archive(&output,
                    image.size() + runtime.size() + desktopRegion.size());
  writeMerge(plan, jars, &archive);
  archive.finish(directives);
  output.commit();
  return plan.notes;
}

}  // namespace

void checkJarsBeforeInflating(const std::vector<const zipReader*>& jars,
                              uint64_t maxInflatedSize) {
  uint64_t total = 0;
  for (const zipReader* jar : jars) {
    jar->checkLayout();
    for (const zipEntry& entry : jar->entries()) {
      if (entry.size > maxInflatedSize - total)
        throwMessage(
            "'%s': with entry '%s' the jars hold more than %s of content "
            "uncompressed, the limit (see --max-inflated-size)",
            jar->path().c_str(), entry.name.c_str(),
            describeSize(maxInflatedSize).c_str());
      total += entry.size;
    }
  }
}

std::vector<std::string> packLauncher(const packRequest& request) {
  checkInputs(request);
  carriedDesktop desktop = checkDesktopRequest(request.desktop);
  std::string desktopRegion =
      desktop.appId.empty() ? "" : createDesktopRegion(desktop);
  openedJars opened(request);
  std::string directives =
      createDirectives(request, readApplicationMainClass(request.jar));
  if (!request.runtime.jdk.empty()) checkRuntimeLauncher(request.launcher);
  packedRuntime runtime(request.runtime, jarsOf(request));
  std::vector<std::string> notes = runtime.notes();
  // A static launcher without a runtime needs nothing that is worth a line.
  systemNeeds needs;
  if (measureLauncherNeeds(runtime.needs(), request.launcher, &needs) &&
      (runtime.size() || !needs.glibc.empty())) {
    std::string line = describeSystemNeeds(needs);
    if (runtime.size() && !runtime.needs()) line += kUnrecordedNeeds;
    notes.push_back(line);
    std::string warning = glibcFloorWarning(needs, request.minGlibc);
    if (!warning.empty()) notes.push_back(warning);
  }
  for (const std::string& note :
       writePacked(request, opened.jars, directives, runtime, desktopRegion))
    notes.push_back(note);
  return notes;
}

std::string defaultLauncherPath(const char* argv0) {
  struct stat identity;
  ownedString running(createRunningExecutablePath(&identity));
  std::string self;
  if (running) {
    self = running.get();
  } else {
    ownedString found(createExePath(argv0));
    if (!found)
      throwMessage("cannot find the launcher-pack program's own path");
    self = found.get();
  }
  return directoryOf(self) + "/launcher-unix";
}
