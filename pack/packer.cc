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
#include "config/configFile.h"
#include "config/sourceText.h"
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
const size_t kLargestComment = 65535;

// A directives file this large cannot fit the comment even without a
// byte-order mark: it is refused before it is read.
const int64_t kLargestDirectivesFile = kLargestComment + 3;

bool hasLineBreak(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos;
}

// The bytes below 0x20 and DEL: no directive holds one, but for the line
// breaks that end directives.
bool isControlByte(char c) { return (unsigned char)c < 0x20 || c == 0x7f; }

size_t findControlByte(const std::string& s, const char* allowed = "") {
  for (size_t i = 0; i < s.size(); i++)
    if (isControlByte(s[i]) && (s[i] == 0 || !strchr(allowed, s[i]))) return i;
  return std::string::npos;
}

// `text` as a one-line message shows it: every byte that would not show as
// itself written as "\xNN" (see createVisibleText), NUL bytes included.
std::string visible(const std::string& text) {
  std::string shown;
  for (size_t at = 0;;) {
    size_t nul = text.find('\0', at);
    ownedString piece(createVisibleText(text.substr(at, nul - at).c_str()));
    shown += piece.get();
    if (nul == std::string::npos) return shown;
    shown += "\\x00";
    at = nul + 1;
  }
}

// Refuses a value that would not stay one directive as it is.
void checkDirectiveValue(const std::string& value, const char* what) {
  if (hasLineBreak(value))
    throwMessage("%s '%s' holds a line break", what, visible(value).c_str());
  if (findControlByte(value) != std::string::npos)
    throwMessage("%s '%s' holds a control byte", what, visible(value).c_str());
}

std::string readDirectivesFile(const char* path) {
  int64_t size = getFileSize(path);
  if (size > kLargestDirectivesFile)
    throwMessage(
        "directives file '%s' takes %lld bytes, more than the %zu that an "
        "archive comment holds",
        path, (long long)size, kLargestComment);
  ownedString content(createFileContent(path, 0, size));
  return std::string(content.get(), size);
}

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

}  // namespace

std::string createCommandDirectives(const std::string& mainClass,
                                    const std::vector<std::string>& vmParams,
                                    bool startupCache) {
  std::string text;
  if (!mainClass.empty()) {
    checkDirectiveValue(mainClass, "the main class");
    text += "mainclass " + mainClass + "\n";
  }
  for (const std::string& option : vmParams) {
    if (option.empty()) throwMessage("an empty VM option was given");
    checkDirectiveValue(option, "the VM option");
    text += "vmparam " + option + "\n";
  }
  if (startupCache) text += "startupcache\n";
  return text;
}

std::string createFileDirectives(const std::string& fileText,
                                 const std::string& fileName) {
  size_t control = findControlByte(fileText, "\r\n");
  if (control != std::string::npos) {
    // Lines end as textLines ends them: CR LF, LF or CR.
    std::string before = fileText.substr(0, control);
    size_t line = textLines(before + "x").size();
    throwMessage(
        "directives file '%s', line %zu holds the control byte \\x%02X, "
        "which no directive may hold",
        fileName.c_str(), line, (unsigned char)fileText[control]);
  }
  std::string text =
      startsWith(fileText, "\xEF\xBB\xBF") ? fileText.substr(3) : fileText;
  if (text.empty() || text.back() == '\n') return text;
  return text + "\n";
}

directiveCheck::directiveCheck(const std::string& sourceName)
    : sourceName(sourceName) {}

void directiveCheck::check(const std::string& text, const std::string& origin) {
  // Line by line, so that a refusal can name its line; the reader keeps no
  // state between lines other than the launch description.
  int number = 0;
  for (const std::string& line : textLines(text)) {
    number++;
    try {
      configFile source(createStringCopy(sourceName.c_str()), &vm,
                        createStringCopy(line.c_str()));
      source.parse();
    } catch (char* message) {
      ownedString guard(message);
      throwMessage("%s, line %d: %s", origin.c_str(), number, message);
    }
  }
}

std::string directiveCheck::mainClass() const {
  const char* name = vm.getMainClass();
  return name ? name : "";
}

namespace {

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
  if (findControlByte(*mainClass) != std::string::npos)
    throwMessage(
        "the Main-Class in the manifest of '%s' holds a control "
        "byte: '%s'",
        jar.c_str(), visible(*mainClass).c_str());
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
                                     const packedRuntime& runtime) {
  mergePlan plan = planMerge(jars);
  mappedFile image(request.launcher);
  pendingOutput output(request.output);
  output.write(reinterpret_cast<const char*>(image.data()), image.size());
  output.write(reinterpret_cast<const char*>(runtime.data()), runtime.size());
  zipWriter archive(&output, image.size() + runtime.size());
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
  openedJars opened(request);
  std::string directives =
      createDirectives(request, readApplicationMainClass(request.jar));
  if (!request.runtime.jdk.empty()) checkRuntimeLauncher(request.launcher);
  packedRuntime runtime(request.runtime, jarsOf(request));
  std::vector<std::string> notes = runtime.notes();
  for (const std::string& note :
       writePacked(request, opened.jars, directives, runtime))
    notes.push_back(note);
  return notes;
}

std::string readCarriedDirectives(const char* path) {
  // The search's own message for this case would not name the file.
  if (getFileSize(path) < kEndRecordLength)
    throwMessage(
        "'%s' carries no directives: it is too small to hold an "
        "archive",
        path);
  ownedString comment(getZipComment(path));
  if (!comment)
    throwMessage("'%s' carries no directives: no archive comment ends it",
                 path);
  if (comment[0] == 0)
    throwMessage("'%s' carries no directives: its archive comment is empty",
                 path);
  return comment.get();
}

std::string createShowText(const char* path) {
  std::string text = readCarriedDirectives(path);
  if (text.back() != '\n') text += '\n';
  size_t entries = zipReader(path).entries().size();
  return text + "# " + std::to_string(entries) +
         (entries == 1 ? " entry" : " entries") + " in the archive\n" +
         createRuntimeShowText(path);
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
