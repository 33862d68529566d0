// The record that "+INSTALL" keeps of what it wrote, so that "+UNINSTALL"
// (and the next "+INSTALL") removes exactly that: each file with the hash
// of the content written, and the directories it had to make.
#ifndef LAUNCHER_DESKTOP_INSTALLRECORD_H
#define LAUNCHER_DESKTOP_INSTALLRECORD_H

#include <string>
#include <vector>

struct installRecord {
  struct file {
    std::string path;  // absolute
    std::string hash;  // hashText of the content written
  };
  std::vector<file> files;
  // Directories the installs made, each after its parent.
  std::vector<std::string> directories;
};

// The record as text: a line "file HASH PATH" per file, then "dir PATH"
// per directory. Paths hold no line break (the caller's to ensure).
std::string createInstallRecord(const installRecord& record);

// Reads a record that createInstallRecord wrote. Throws "the record is
// damaged at line N" for a line it did not write (a relative path
// included).
installRecord parseInstallRecord(const std::string& text);

#endif
