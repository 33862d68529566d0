// The orchestration of one launch; "How a launch flows" in
// docs/architecture.md follows it through the files.
//
// The road of a launch: launch() (launch.h) finds the own path and the
// candidate ".config" path beside it, makes the launch context and builds
// the platform's runner; configureAndRun scans the command line, reads the
// archive comment of the own file (registering the file as the archive that
// holds the application's classes when there is one), picks one
// configuration source ("+CONFIG", else the ".config" file, else the
// comment), parses it, adds the executable-path property, then either
// forwards the parameters to a running instance ("+SHELL") or adds the
// options of the VM options files (config/vmOptionsFiles.h), writes the
// environment dump and runs Java through the runner. launch() then restarts
// on the restart code or ends with Java's exit code. A thrown message
// string ends the launch at the top of launch(): it is printed and the
// status is -2.
#ifndef LAUNCHER_DRIVER_DRIVER_H
#define LAUNCHER_DRIVER_DRIVER_H

class javaVm;
class launchContext;

// Carries out one launch on `vm` (borrowed) as part of `launch` (borrowed:
// its argument vector, own path and temporary files). `configPath` (the
// candidate configuration path) passes to this function. Failures are
// thrown as owned message strings.
void configureAndRun(javaVm* vm, launchContext& launch, char* configPath);

// Returns a new string: the candidate configuration path for the own path,
// `exePath` plus ".config", or, when no such file exists, the link-resolved
// own path plus ".config".
char* createConfigCandidate(const char* exePath);

// Prints `message` (owned; freed here; null for kOutOfMemoryMessage) on
// standard output followed by a line feed and returns the failure status
// -2.
int reportFailure(char* message);

#endif
