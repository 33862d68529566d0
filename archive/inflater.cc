/*
 * Passes one ZIP entry's content to a callback while computing its CRC-32. Stored bytes go
 * straight through in slices, and deflated ones go through a raw inflate stream. inflateStream
 * owns the zlib state, so its destructor frees it even when the callback throws. The result is an
 * empty string, or a description of what is wrong.
 */
#include "archive/inflater.h"

#include <zlib.h>

#include <algorithm>

#include "archive/zipFormat.h"
#include "util/strings.h"

namespace {

// Inflate is fed and drained in pieces this large; zlib counts in 32 bits.
const uint64_t kInputPiece = 1 << 30;
const size_t kOutputPiece = 1 << 16;

// Owns an inflate stream of raw deflate data (no zlib header).
class inflateStream {
 public:
  inflateStream() {
    // Negative window bits select raw deflate, with no zlib header or trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
      throwMessage("zlib cannot be initialised");
  }
  ~inflateStream() { inflateEnd(&stream); }
  inflateStream(const inflateStream&) = delete;
  inflateStream& operator=(const inflateStream&) = delete;
  z_stream stream{};
};

}  // namespace

std::string inflateStored(
    const storedData& data,
    const std::function<void(const char*, size_t)>& consume) {
  uint32_t crc = crc32(0, nullptr, 0);
  if (data.method == zipFormat::kMethodStored) {
    for (uint64_t at = 0; at < data.size; at += kInputPiece) {
      uInt piece = (uInt)std::min(kInputPiece, data.size - at);
      crc = crc32(crc, data.bytes + at, piece);
      consume(reinterpret_cast<const char*>(data.bytes + at), (size_t)piece);
    }
    return crc == data.crc ? "" : "fails its CRC check";
  }
  inflateStream inflater;
  z_stream& stream = inflater.stream;
  std::string piece(kOutputPiece, '\0');
  uint64_t consumed = 0, produced = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    // New input is handed over only once zlib has taken all of the previous slice, at most 1 GiB
    // at a time.
    if (stream.avail_in == 0 && consumed < data.compressedSize) {
      stream.next_in = const_cast<Bytef*>(data.bytes + consumed);
      stream.avail_in =
          (uInt)std::min(kInputPiece, data.compressedSize - consumed);
      consumed += stream.avail_in;
    }
    stream.next_out = reinterpret_cast<Bytef*>(&piece[0]);
    stream.avail_out = (uInt)piece.size();
    status = inflate(&stream, Z_NO_FLUSH);
    size_t got = piece.size() - stream.avail_out;
    // This is checked before consume, so the callback never gets more than size bytes.
    if (got > data.size - produced) {
      status = Z_DATA_ERROR;  // more content than recorded
      break;
    }
    produced += got;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), (uInt)got);
    consume(piece.data(), got);
    // Under this condition, Z_BUF_ERROR just means the current slice ran out while more slices
    // remain, and the next pass refills it.
    if (status == Z_BUF_ERROR && stream.avail_in == 0 &&
        consumed < data.compressedSize)
      status = Z_OK;
  }
  // Trailing bytes after the deflate end, a stream that stops early, or a size mismatch all count
  // as damage.
  bool whole = status == Z_STREAM_END && stream.avail_in == 0 &&
               consumed == data.compressedSize && produced == data.size;
  if (!whole) return "holds damaged deflate data";
  return crc == data.crc ? "" : "fails its CRC check";
}
