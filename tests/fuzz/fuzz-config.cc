// Parses arbitrary text as a configuration source into a scratch launch
// description, in a scratch directory. Reading directives creates no files.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "config/configFile.h"
#include "launch/idleVm.h"
#include "util/strings.h"

namespace {

std::string scratchDirectory() {
  static std::string directory;
  if (directory.empty()) {
    char pattern[] = "/tmp/fuzz-config-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    directory = pattern;
    atexit([] { rmdir(directory.c_str()); });
  }
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* text = new char[size + 1];
  memcpy(text, data, size);
  text[size] = 0;
  std::string name = scratchDirectory() + "/fuzz.config";
  idleVm vm;
  try {
    configFile source(createStringCopy(name.c_str()), &vm, text);
    source.parse();
  } catch (char* message) {
    delete[] message;
  }
  return 0;
}
