// The entry point shared by the launcher programs, which differ only in the
// runner class they build.
#ifndef LAUNCHER_DRIVER_LAUNCH_H
#define LAUNCHER_DRIVER_LAUNCH_H

#include <exception>

#include "driver/driver.h"
#include "driver/ownPath.h"
#include "launch/launchContext.h"
#include "util/internalError.h"
#include "util/setIdentity.h"
#include "util/strings.h"
#include "util/terminationSignals.h"

// Runs one launch with a `Runner` built on the stack and returns the
// process exit status: Java's exit code, or -2 after a reported failure:
// a thrown message string, or anything else thrown (createInternalError-
// Message), reported the same way once the launch's temporary files are
// gone. On
// the restart code the process image is replaced instead, once the
// launch's temporary files are gone. The launch context outlives the
// runner, and deletes the temporary files when it goes. When the launch
// waited for a Java program that a signal ended, the process ends by that
// signal once everything is released, as had it become that program.
// A launcher started with more rights than its caller (set-user-ID,
// set-group-ID) refuses before it reads anything the caller controls: its
// arguments, its environment, the files they name.
template <class Runner>
int launch(int argc, char** argv) {
  int code;
  int signal = 0;
  try {
    if (startedWithRaisedRights())
      throw createStringCopy(
          "Refusing to run set-user-ID or set-group-ID: the caller's "
          "environment would choose the Java that runs with the rights of "
          "this program's owner. Remove the bits: chmod u-s,g-s on the "
          "program.");
    ownedString exePath(createOwnPath(argc > 0 ? argv[0] : nullptr));
    if (!exePath) throw createStringCopy("Unable to determine binary path");
    ownedString candidate(createConfigCandidate(exePath.get()));
    launchContext context(exePath.get(), argc, argv);
    {
      Runner runner;
      configureAndRun(&runner, context, candidate.release());
      code = runner.getExitCode();
      signal = runner.getEndingSignal();
      if (runner.shouldRestart()) {
        context.deleteTempFiles();
        context.restart();
      }
    }
  } catch (char* message) {
    return reportFailure(message);
  } catch (...) {
    return reportFailure(createInternalErrorMessage(std::current_exception()));
  }
  if (signal) endBySignal(signal);
  return code;
}

#endif
