/*
 * Reads an archive with libzip into a zipListing: it opens the file read-only with consistency
 * checks, takes the raw archive comment, then reads each entry by index into names and contents.
 * The first failure, whether at opening or at any entry, is recorded in error and ends the
 * listing, keeping the entries read before it. The closers free the archive and each open entry
 * when they leave scope, and zip_discard closes without writing anything back.
 */
#include "tests/support/zipListing.h"

#include <zip.h>

#include <memory>

namespace {

struct archiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct entryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

std::string zipListing::content(const std::string& name) const {
  for (size_t i = 0; i < names.size(); i++)
    if (names[i] == name) return contents[i];
  return "<absent>";
}

zipListing listArchive(const std::string& path) {
  zipListing listing;
  int error = 0;
  std::unique_ptr<zip_t, archiveCloser> archive(
      zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    zip_error_t reason;
    zip_error_init_with_code(&reason, error);
    listing.error = "cannot open: " + std::string(zip_error_strerror(&reason));
    zip_error_fini(&reason);
    return listing;
  }
  int commentLength = 0;
  const char* comment =
      zip_get_archive_comment(archive.get(), &commentLength, ZIP_FL_ENC_RAW);
  if (comment) listing.comment.assign(comment, (size_t)commentLength);
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; i++) {
    const char* name =
        zip_get_name(archive.get(), (zip_uint64_t)i, ZIP_FL_ENC_RAW);
    // A null name becomes empty, so the error text and the names list still get a string.
    std::string entryName = name ? name : "";
    std::unique_ptr<zip_file_t, entryCloser> file(
        zip_fopen_index(archive.get(), (zip_uint64_t)i, 0));
    if (!file) {
      listing.error = entryName + ": " + zip_strerror(archive.get());
      return listing;
    }
    std::string content;
    char buffer[65536];
    zip_int64_t got;
    // Reads 64 KiB at a time until zip_fread returns 0 at the end; a negative value means the read
    // failed.
    while ((got = zip_fread(file.get(), buffer, sizeof buffer)) > 0)
      content.append(buffer, (size_t)got);
    if (got < 0) {
      listing.error = entryName + ": " + zip_file_strerror(file.get());
      return listing;
    }
    listing.names.push_back(entryName);
    listing.contents.push_back(content);
  }
  return listing;
}
