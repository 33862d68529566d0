// launcher-pack: joins a launcher and an application's archives into one
// executable, or shows the directives that such an executable carries.
#include <cstdio>
#include <exception>

#include "pack/commandLine.h"
#include "pack/packer.h"
#include "pack/show.h"
#include "util/internalError.h"

namespace {

// Prints `message` (owned; null for kOutOfMemoryMessage) and returns
// `status`.
int fail(char* message, int status) {
  fprintf(stderr, "launcher-pack: %s\n",
          message ? message : kOutOfMemoryMessage);
  delete[] message;
  return status;
}

// The message for anything thrown that is no message string.
char* internalError() {
  return createInternalErrorMessage(std::current_exception());
}

}  // namespace

int main(int argc, char** argv) {
  packCommand command;
  try {
    command = parsePackCommand(argc, argv);
  } catch (char* message) {
    return fail(message, 2);
  } catch (...) {
    return fail(internalError(), 1);
  }
  try {
    switch (command.action) {
      case packCommand::help:
        fputs(packUsage, stdout);
        break;
      case packCommand::version:
        printf("launcher-pack %s\n", LAUNCHER_VERSION);
        break;
      case packCommand::show: {
        std::string text = createShowText(command.showFile.c_str());
        fwrite(text.data(), 1, text.size(), stdout);
        break;
      }
      case packCommand::pack:
        if (command.request.launcher.empty())
          command.request.launcher = defaultLauncherPath(argv[0]);
        for (const std::string& note : packLauncher(command.request))
          fprintf(stderr, "launcher-pack: %s\n", note.c_str());
        break;
    }
  } catch (char* message) {
    return fail(message, 1);
  } catch (...) {
    return fail(internalError(), 1);
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
