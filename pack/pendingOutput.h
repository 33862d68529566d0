// The output of launcher-pack while it is being written: a new file beside
// it that takes its name only once it is complete.
#ifndef LAUNCHER_PACK_PENDINGOUTPUT_H
#define LAUNCHER_PACK_PENDINGOUTPUT_H

#include <signal.h>

#include <memory>
#include <string>

#include "archive/zipWriter.h"
#include "util/fileHandles.h"

// While the new file exists, SIGINT, SIGTERM and SIGHUP (those the process
// does not ignore) remove it and then end the process as the signal would
// have, so that an interrupted packing leaves nothing behind either. The
// signals' former handling comes back when the object goes. One
// pendingOutput at a time.
class pendingOutput : public byteSink {
 public:
  // Creates the new file ".NAME.XXXXXX" beside `output` (mode 0600,
  // close-on-exec). Throws "Unable to create a file in '%s': <reason>".
  explicit pendingOutput(const std::string& output);
  // Removes the new file unless commit() renamed it into place.
  ~pendingOutput() override;
  pendingOutput(const pendingOutput&) = delete;
  pendingOutput& operator=(const pendingOutput&) = delete;

  // Appends `count` bytes; throws "Unable to write '%s': <reason>".
  void write(const char* bytes, size_t count) override;

  // Makes the file executable (0755), closes it and renames it over the
  // output. Throws naming the file and the reason.
  void commit();

 private:
  [[noreturn]] void throwWriteFailure();
  void handleSignals();
  void restoreSignals();

  std::string output;
  std::string path;
  fileDescriptor fd;
  bool committed = false;
  // The path again, for the signal handler: it must not touch `path`.
  std::unique_ptr<char[]> signalPath;
  static constexpr int kSignalCount = 3;
  struct sigaction saved[kSignalCount];
  bool handled[kSignalCount] = {false, false, false};
};

#endif
