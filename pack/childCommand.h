// Running the JDK's tools (jdeps, jar, jlink) from launcher-pack and
// collecting what they print.
#ifndef LAUNCHER_PACK_CHILDCOMMAND_H
#define LAUNCHER_PACK_CHILDCOMMAND_H

#include <string>
#include <vector>

struct commandResult {
  int status = -1;  // the exit status, 128 + N after signal N, -1 when it
                    // could not be started
  std::string out;  // standard output
  std::string err;  // standard error (or why it could not be started)
};

// Runs `argv` (argv[0] a path, no shell) with standard input from
// /dev/null, collects its standard output and error until it ends and
// waits for it. Never throws.
commandResult runCommand(const std::vector<std::string>& argv);

// The first line of `text` that is not blank, for messages ("" when none).
std::string firstLine(const std::string& text);

#endif
