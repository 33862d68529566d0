/*
 * Finds, reads and checks one program's VM options files and adds their options to a javaVm.
 * locateVmOptionsFiles works out both paths from the id and the environment. addVmOptionsFiles
 * adds the property that names the user's file, then hands each file that exists to addOptionsOf,
 * which reads and parses it with parseVmOptions. parseVmOptions trims each line, skips blanks and
 * comments, and asks refusalOfVmOption about the rest; that function checks control bytes and the
 * leading '-', then the kRefused table through matches. A file is parsed whole before any option
 * is added, so a refused line leaves none of that file's options on the vm.
 */
#include "config/vmOptionsFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "config/configSource.h"
#include "config/sourceText.h"
#include "launch/javaVm.h"
#include "util/pathServices.h"
#include "util/pathText.h"
#include "util/processGlobals.h"
#include "util/strings.h"
#include "util/userDatabase.h"

namespace {

// How a refused option is recognised in a line.
enum class matched {
  // The name alone, or followed by "=" or a blank ("-cp lib.jar" on one
  // line, which Java would not take either): "-cp" but not "-cpx".
  word,
  // Every line that starts with the name: "-javaagent:x.jar".
  prefix,
};

// Each reason completes a sentence after "it" in the refusal message, and kRefused shares these
// four among its entries.
const char kChangesProgram[] =
    "would change what runs: the class path, the module or the main class "
    "are the program's own";
const char kLoadsAgent[] =
    "would load an agent, code that runs inside the program; the program's "
    "own agents come from its directives";
const char kReadsMore[] =
    "would read more options from a file, past these checks";
const char kReplacesRun[] =
    "would make Java do something else instead of running the program";

struct refusedOption {
  const char* name;
  matched match;
  const char* reason;
};

// refusalOfVmOption searches this table in order, and the first entry that matches gives the
// reason. Comparison is byte for byte, so case matters. Word entries let look-alikes through: "-X"
// refuses only "-X" itself, not "-Xmx1g", and "-d" does not refuse "-d64". The prefix
// "-Djava.class.path=" keeps its "=", so "-Djava.class.pathological=1" passes.
const refusedOption kRefused[] = {
    {"-jar", matched::word, kChangesProgram},
    {"-cp", matched::word, kChangesProgram},
    {"-classpath", matched::word, kChangesProgram},
    {"--class-path", matched::word, kChangesProgram},
    {"-Djava.class.path=", matched::prefix, kChangesProgram},
    {"-Xbootclasspath", matched::prefix, kChangesProgram},
    {"-m", matched::word, kChangesProgram},
    {"--module", matched::word, kChangesProgram},
    {"-p", matched::word, kChangesProgram},
    {"--module-path", matched::word, kChangesProgram},
    {"--upgrade-module-path", matched::word, kChangesProgram},
    {"--patch-module", matched::word, kChangesProgram},
    {"--source", matched::word, kChangesProgram},
    {"-javaagent", matched::prefix, kLoadsAgent},
    {"-agentpath", matched::prefix, kLoadsAgent},
    {"-agentlib", matched::prefix, kLoadsAgent},
    {"-Xrun", matched::prefix, kLoadsAgent},
    {"-XX:VMOptionsFile", matched::prefix, kReadsMore},
    {"-XX:Flags", matched::prefix, kReadsMore},
    {"-version", matched::word, kReplacesRun},
    {"--version", matched::word, kReplacesRun},
    {"-fullversion", matched::word, kReplacesRun},
    {"--full-version", matched::word, kReplacesRun},
    {"-help", matched::word, kReplacesRun},
    {"--help", matched::word, kReplacesRun},
    {"-h", matched::word, kReplacesRun},
    {"-?", matched::word, kReplacesRun},
    {"-X", matched::word, kReplacesRun},
    {"--help-extra", matched::word, kReplacesRun},
    {"--list-modules", matched::word, kReplacesRun},
    {"-d", matched::word, kReplacesRun},
    {"--describe-module", matched::word, kReplacesRun},
    {"--validate-modules", matched::word, kReplacesRun},
    {"--dry-run", matched::word, kReplacesRun},
    {"-Xshare:dump", matched::word, kReplacesRun},
};

bool matches(const std::string& option, const refusedOption& refused) {
  if (!startsWith(option, refused.name)) return false;
  if (refused.match == matched::prefix) return true;
  // For a word, the byte after the name decides: "-cp=x", "-cp\tx" and "-cp x" match, "-cpx" does
  // not, and a line equal to the name matches.
  size_t length = strlen(refused.name);
  if (option.size() == length) return true;
  char next = option[length];
  return next == '=' || next == ' ' || next == '\t';
}

// `line` as a message shows it: every byte that would not show as itself
// escaped (createVisibleText), a NUL byte as "\x00".
std::string visibleLine(const std::string& line) {
  std::string visible;
  size_t start = 0;
  // Splits at each NUL, because createVisibleText takes a C string and would stop there: "a\0b"
  // becomes "a", then "\x00", then "b". For the last piece, nul is npos, so substr takes the rest.
  while (true) {
    size_t nul = line.find('\0', start);
    ownedString part(
        createVisibleText(line.substr(start, nul - start).c_str()));
    visible += part.get();
    if (nul == std::string::npos) return visible;
    visible += "\\x00";
    start = nul + 1;
  }
}

// True when `path` names something: a missing entry, or a path through a
// file, names nothing, and adds nothing.
bool exists(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0) return true;
  // Any other failure, such as permission denied, counts as present, so the read is attempted
  // instead of the file being passed over as missing.
  return errno != ENOENT && errno != ENOTDIR;
}

// Adds the options of the file `path`, if it exists, to `vm`.
void addOptionsOf(javaVm& vm, const std::string& path) {
  if (path.empty() || !exists(path)) return;
  std::string text =
      readConfigurationFile(AT_FDCWD, path.c_str(), path.c_str());
  for (const vmOptionLine& option : parseVmOptions(text, path.c_str())) {
    if (debug)
      printf("vm option %s (from %s, line %d)\n", option.option.c_str(),
             path.c_str(), option.line);
    vm.addVmOption(createStringCopy(option.option.c_str()));
  }
}

}  // namespace

std::string vmOptionsId(const std::string& appId,
                        const std::string& programPath) {
  if (!appId.empty()) return appId;
  std::string name = baseName(programPath);
  size_t dot = name.rfind('.');
  // dot > 0 keeps a leading dot: ".hidden" stays whole, and "tool.v2.bin" loses only ".bin".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string vmOptionsVariable(const std::string& id) {
  std::string variable;
  for (char c : id) {
    // Only ASCII letters and digits survive. Every other byte, each byte of a multi-byte UTF-8
    // character included, becomes '_', so "my-app" gives "MY_APP_VM_OPTIONS".
    if (c >= 'a' && c <= 'z')
      variable += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      variable += c;
    else
      variable += '_';
  }
  return variable + "_VM_OPTIONS";
}

vmOptionsFiles locateVmOptionsFiles(const std::string& id) {
  vmOptionsFiles files;
  std::string relative = id + "/" + id + ".vmoptions";
  files.machine = "/etc/" + relative;
  const char* named = getenv(vmOptionsVariable(id).c_str());
  // An empty variable counts as unset. A set one replaces the XDG and home lookups entirely.
  if (named && *named) {
    files.user = absoluteFormOf(named);
    return files;
  }
  const char* xdg = getenv("XDG_CONFIG_HOME");
  std::string directory;
  // A relative XDG_CONFIG_HOME is ignored in favour of the home directory. Without a home, `user`
  // stays "", and addVmOptionsFiles then adds no property.
  if (xdg && xdg[0] == '/') {
    directory = xdg;
  } else {
    std::string home = effectiveUserHome();
    if (home.empty()) return files;
    directory = home + "/.config";
  }
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  files.user = directory == "/" ? "/" + relative : directory + "/" + relative;
  return files;
}

std::string refusalOfVmOption(const std::string& option) {
  // The control-byte check comes first, so "-Dx=a\tb" is refused for its tab even though it starts
  // with '-'.
  if (holdsControlByte(option)) return "holds a control byte";
  if (option.empty() || option[0] != '-')
    return "is no VM option: each line must start with '-'";
  for (const refusedOption& refused : kRefused)
    if (matches(option, refused)) return refused.reason;
  return "";
}

std::vector<vmOptionLine> parseVmOptions(const std::string& text,
                                         const char* shown) {
  std::string content = text;
  // Works on a copy, so the caller's text is untouched. The offset that skipByteOrderMark returns,
  // 0 or 3, is the number of bytes to erase.
  content.erase(0, skipByteOrderMark(&content[0]) - &content[0]);
  std::vector<vmOptionLine> options;
  std::vector<std::string> lines = textLines(content);
  for (size_t i = 0; i < lines.size(); i++) {
    std::string option = trimmed(lines[i], " \t\f\v");
    if (option.empty() || option[0] == '#') continue;
    // Every line of the text is counted, blanks and comments included, so the number matches the
    // line an editor shows.
    int number = static_cast<int>(i) + 1;
    std::string refusal = refusalOfVmOption(option);
    if (!refusal.empty())
      throwMessage(
          "Refusing the VM option '%s' on line %d of '%s': it %s. A VM "
          "options file only adds options to Java, one a line.",
          visibleLine(option).c_str(), number, shown, refusal.c_str());
    options.push_back({option, number});
  }
  return options;
}

void addVmOptionsFiles(javaVm& vm, const vmOptionsFiles& files) {
  // The property names the user's file even when that file does not exist, and it goes in before
  // either file's options.
  if (!files.user.empty())
    vm.addVmOption(createString("-Dtavimor.vmoptions=", files.user.c_str()));
  addOptionsOf(vm, files.machine);
  // A user's file that is the machine's (XDG_CONFIG_HOME=/etc) is read
  // once.
  if (files.user != files.machine) addOptionsOf(vm, files.user);
}
