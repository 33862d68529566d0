// The output of launcher-pack while it is being written: a new file beside
// it that takes its name only once it is complete.
#ifndef LAUNCHER_PACK_PENDINGOUTPUT_H
#define LAUNCHER_PACK_PENDINGOUTPUT_H

#include <string>

#include "archive/zipWriter.h"
#include "util/fileHandles.h"

// While the new file exists, a termination signal (SIGINT, SIGTERM, SIGHUP,
// those the process does not ignore) removes it and then ends the process
// as the signal would have (util/terminationSignals.h), so that an
// interrupted packing leaves nothing behind either.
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

  std::string output;
  std::string path;
  fileDescriptor fd;
  bool committed = false;
};

#endif
