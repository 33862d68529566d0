// Packs arbitrary bytes, taken as an application's jar, the way
// launcher-pack does: read the archive, plan the merge, write the entries
// behind a launcher image with every offset counted from the file's start.
// Any input must either be refused with a message or give an archive that
// an independent ZIP library opens and reads every entry of whole, CRCs
// checked. (Its stricter consistency checks, which the end-to-end tests
// apply to jars from the jar tool, also compare fields that Java ignores,
// such as the local header's time, and packing copies those as they are.) The first byte picks the size of the image
// in front and whether the jar is merged with itself as its own library.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pack/jarMerge.h"
#include "pack/zipReader.h"
#include "pack/zipWriter.h"

namespace {

std::string scratchFile(const char* pattern) {
  std::vector<char> name(pattern, pattern + strlen(pattern) + 1);
  int fd = mkstemp(name.data());
  if (fd < 0) abort();
  close(fd);
  return name.data();
}

void writeWhole(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size())
    abort();
  close(fd);
}

class stringSink : public byteSink {
 public:
  void write(const char* bytes, size_t count) override {
    text.append(bytes, count);
  }
  std::string text;
};

// Every entry of the archive at `path` reads back; returns how many.
zip_int64_t readBack(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) abort();
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; i++) {
    zip_file_t* file = zip_fopen_index(archive, (zip_uint64_t)i, 0);
    if (!file) abort();
    char buffer[4096];
    zip_int64_t got;
    while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
    }
    if (got < 0) abort();
    zip_fclose(file);
  }
  zip_discard(archive);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = scratchFile("/tmp/fuzz-pack-in-XXXXXX");
  static const std::string output = scratchFile("/tmp/fuzz-pack-out-XXXXXX");
  static const bool cleanup = atexit([] {
    unlink(input.c_str());
    unlink(output.c_str());
  }) == 0;
  (void)cleanup;
  if (size == 0) return 0;
  std::string image((data[0] >> 1) * 37, '\x7f');
  bool merged = data[0] & 1;
  writeWhole(input, std::string(reinterpret_cast<const char*>(data) + 1,
                                size - 1));

  stringSink sink;
  size_t planned;
  try {
    zipReader jar(input);
    std::vector<const zipReader*> jars{&jar};
    if (merged) jars.push_back(&jar);
    mergePlan plan = planMerge(jars);
    sink.text = image;
    zipWriter archive(&sink, image.size());
    writeMerge(plan, jars, &archive);
    archive.finish("mainclass fuzz.Main\n");
    planned = plan.steps.size();
  } catch (char* message) {
    delete[] message;
    return 0;
  }
  writeWhole(output, sink.text);
  if (readBack(output) != (zip_int64_t)planned) abort();
  return 0;
}
