// Packs arbitrary bytes, taken as an application's jar, the way
// launcher-pack does: read the archive, plan the merge, write the entries
// behind a launcher image with every offset counted from the file's start.
// Any input must either be refused with a message or give an archive that
// an independent ZIP library opens and reads every entry of whole, CRCs
// checked. (Its stricter consistency checks, which the end-to-end tests
// apply to jars from the jar tool, also compare fields that Java ignores,
// such as the local header's time, and packing copies those as they are.
// Names and comments flagged UTF-8 that hold control characters, which it
// refuses though Java reads them, lose the flag in the copy it checks.)
// The first byte picks the size of the image in front and whether the jar
// is merged with itself as its own library. As launcher-pack does, the
// jars are checked before anything is inflated, here with a limit of 256
// bytes of content per byte of input: an accepted input's archive must not
// read back to more (but for the line feed that joining provider files may
// add).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/zipFormat.h"
#include "archive/zipReader.h"
#include "archive/zipWriter.h"
#include "pack/jarMerge.h"
#include "pack/packer.h"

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

const char kComment[] = "mainclass fuzz.Main\n";

// True for text that libzip refuses in a name or comment flagged UTF-8: it
// takes a control character other than tab, CR and LF for a sign of CP437
// and calls the archive inconsistent, though such text is well-formed UTF-8
// and Java reads it.
bool libzipMisreadsAsUtf8(const unsigned char* text, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (text[i] < 0x20 && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
      return true;
  return false;
}

// Clears the UTF-8 flag in those central headers of `archive` (written with
// the comment kComment) whose name or comment libzip would misread, so that
// everything else it holds is still checked. libzip reads no local header's
// name when opening entries without its consistency checks.
void hideTextLibzipMisreads(std::string* archive) {
  using namespace zipFormat;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&(*archive)[0]);
  size_t end = archive->size() - kEndLength - (sizeof kComment - 1);
  uint64_t length = get4(bytes + end + 12), offset = get4(bytes + end + 16);
  if (length == kZip64Marker || offset == kZip64Marker) {
    size_t record = end - kZip64LocatorLength - kZip64EndLength;
    length = get8(bytes + record + 40);
    offset = get8(bytes + record + 48);
  }
  for (uint64_t at = offset; at + kCentralLength <= offset + length;) {
    unsigned char* header = bytes + at;
    size_t name = get2(header + kCentralNameLength);
    size_t extra = get2(header + kCentralExtraLength);
    size_t comment = get2(header + kCentralCommentLength);
    const unsigned char* text = header + kCentralLength;
    if ((get2(header + kCentralFlags) & kFlagUtf8) &&
        (libzipMisreadsAsUtf8(text, name) ||
         libzipMisreadsAsUtf8(text + name + extra, comment)))
      header[kCentralFlags + 1] &= ~(kFlagUtf8 >> 8);
    at += kCentralLength + name + extra + comment;
  }
}

const uint64_t kContentPerInputByte = 256;

// Every entry of the archive at `path` reads back; returns how many, and
// adds the bytes of their contents to `*content`.
zip_int64_t readBack(const std::string& path, uint64_t* content) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) abort();
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; i++) {
    zip_file_t* file = zip_fopen_index(archive, (zip_uint64_t)i, 0);
    if (!file) abort();
    char buffer[4096];
    zip_int64_t got;
    while ((got = zip_fread(file, buffer, sizeof buffer)) > 0)
      *content += (uint64_t)got;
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
  writeWhole(input,
             std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

  stringSink sink;
  size_t planned;
  const uint64_t limit = kContentPerInputByte * size;
  try {
    zipReader jar(input);
    std::vector<const zipReader*> jars{&jar};
    if (merged) jars.push_back(&jar);
    checkJarsBeforeInflating(jars, limit);
    mergePlan plan = planMerge(jars);
    sink.text = image;
    zipWriter archive(&sink, image.size());
    writeMerge(plan, jars, &archive);
    archive.finish(kComment);
    planned = plan.steps.size();
  } catch (char* message) {
    delete[] message;
    return 0;
  }
  hideTextLibzipMisreads(&sink.text);
  writeWhole(output, sink.text);
  uint64_t content = 0;
  if (readBack(output, &content) != (zip_int64_t)planned) abort();
  // A joined provider file may end its last line with a line feed its
  // input lacked: one byte per entry.
  if (content > limit + planned) abort();
  return 0;
}
