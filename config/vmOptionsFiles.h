// The VM options files: the machine's and the user's own VM options for
// one program, read on every launch that starts Java and added after the
// options of the program's own directives, ahead of the command line's
// "-J-" options, so that where Java takes the last occurrence of an option
// the user's wins over the machine's and a "-J-" over both. A file only
// adds VM options: a line that would change what runs (another main class
// or class path, an agent, an action instead of the program) ends the
// launch. The files are configuration and trusted as configuration files
// are (configSource.h).
//
// The user's view: "VM options files" in docs/manual.md.
#ifndef LAUNCHER_CONFIG_VMOPTIONSFILES_H
#define LAUNCHER_CONFIG_VMOPTIONSFILES_H

#include <string>
#include <vector>

class javaVm;

// Where the two files of one program are.
struct vmOptionsFiles {
  std::string machine;  // "/etc/<id>/<id>.vmoptions"
  // The user's file (absolute); "" when the user has no place for one (no
  // variable, no absolute XDG_CONFIG_HOME and no home directory).
  std::string user;
};

// The name under which a program's files are found: `appId` (the
// application id the program carries for the desktop) when it is not
// empty, else the last component of `programPath` without its extension
// (from its last "." on, unless that is its first character): "myapp" for
// "/opt/bin/myapp.run".
std::string vmOptionsId(const std::string& appId,
                        const std::string& programPath);

// The environment variable that names the user's file in place of the
// default one: `id` with ASCII letters upper-cased and every byte other
// than a letter or a digit as "_", then "_VM_OPTIONS"
// ("com.example.Notes": "COM_EXAMPLE_NOTES_VM_OPTIONS").
std::string vmOptionsVariable(const std::string& id);

// The files of the program `id` for the effective user: the machine's
// under /etc; the user's is the file that vmOptionsVariable(id) names,
// made absolute against the working directory, when that is set and not
// empty, else "<id>/<id>.vmoptions" under $XDG_CONFIG_HOME when that is
// an absolute path, else under ".config" in the effective user's home
// directory (effectiveUserHome).
vmOptionsFiles locateVmOptionsFiles(const std::string& id);

// Why the VM option `option` (a trimmed line) is refused, read after "it",
// or "" when it is accepted.
std::string refusalOfVmOption(const std::string& option);

// One option of a VM options file and the number (from 1) of its line.
struct vmOptionLine {
  std::string option;
  int line;
};

// The options of `text`, the content of the VM options file `shown`, in
// order: one option a line, each line trimmed of spaces and tabs (a line
// ends with LF, CR LF or CR), blank lines and lines starting with "#"
// passed over, a UTF-8 byte-order mark at the start dropped. Throws, for
// the first line refusalOfVmOption refuses (or that holds a control byte):
// "Refusing line <N> of the VM options file '<shown>' (<line>): it
// <reason>. ..." with the line's bytes that would not show escaped.
std::vector<vmOptionLine> parseVmOptions(const std::string& text,
                                         const char* shown);

// Adds to `vm`, when `files.user` is not "", the system property
// "-Dtavimor.vmoptions=<files.user>", then the options of `files.machine`,
// then those of `files.user`, each file read whole, when it exists,
// through readConfigurationFile (configSource.h), which refuses a file
// that another user owns or may write. A missing file (or a path through a
// file) adds nothing and nothing is made. Under "+DEBUG" one line per
// option added names it with its file and line. Throws the refusals and
// "Unable to open '<file>'" for a file that exists but cannot be read.
void addVmOptionsFiles(javaVm& vm, const vmOptionsFiles& files);

#endif
