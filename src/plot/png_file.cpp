#include "plot/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace plot {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kSubFilter = 1;
constexpr std::size_t kOutputPiece = std::size_t{1} << 16;
// zlib's fast matching: a tenth of the default level's time for a plot, a
// tenth larger.
constexpr int kLevel = 2;

void PutU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One chunk: length, type, data and the CRC of type and data.
bool WriteChunk(std::FILE* file, const char* type, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> head;
  PutU32(head, static_cast<std::uint32_t>(size));
  head.insert(head.end(), type, type + 4);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  std::vector<std::uint8_t> tail;
  PutU32(tail, static_cast<std::uint32_t>(crc));
  return std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
         (size == 0 || std::fwrite(data, 1, size, file) == size) && std::fwrite(tail.data(), 1, 4, file) == 4;
}

// A row as PNG bytes: its filter type, then per pixel red, green and blue
// less those of the pixel to its left. `rgb` holds 3 * width bytes.
void FilterRow(const std::uint8_t* pixels, int width, std::uint8_t* rgb, std::uint8_t* row) {
  const auto bytes = 3 * static_cast<std::size_t>(width);
  for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
    std::uint32_t pixel;
    std::memcpy(&pixel, pixels + 4 * x, 4);
    rgb[3 * x] = static_cast<std::uint8_t>(pixel >> 16);
    rgb[3 * x + 1] = static_cast<std::uint8_t>(pixel >> 8);
    rgb[3 * x + 2] = static_cast<std::uint8_t>(pixel);
  }
  row[0] = kSubFilter;
  std::memcpy(row + 1, rgb, 3);
  for (std::size_t i = 3; i < bytes; ++i) row[1 + i] = static_cast<std::uint8_t>(rgb[i] - rgb[i - 3]);
}

// Rows [first, last) filtered and deflated as raw deflate blocks, with the
// Adler-32 of their bytes. A part that is not the last ends on a byte
// boundary without a final block, so that the parts follow one another as
// one deflate stream.
struct DeflatedPart {
  std::vector<std::uint8_t> bytes;
  uLong adler = 1;
  std::uint64_t length = 0;  // bytes before deflating
  bool ok = false;
};
DeflatedPart DeflateRows(const std::uint8_t* pixels, int width, std::size_t stride, int first, int last, bool final) {
  DeflatedPart part;
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return part;
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(width));
  std::vector<std::uint8_t> row(1 + rgb.size());
  std::vector<std::uint8_t> out(kOutputPiece);
  int status = Z_OK;
  for (int y = first; y <= last && status != Z_STREAM_ERROR; ++y) {
    const bool end = y == last;
    if (!end) {
      FilterRow(pixels + stride * static_cast<std::size_t>(y), width, rgb.data(), row.data());
      part.adler = adler32(part.adler, row.data(), static_cast<uInt>(row.size()));
      part.length += row.size();
    }
    stream.next_in = end ? nullptr : row.data();
    stream.avail_in = end ? 0 : static_cast<uInt>(row.size());
    const int flush = !end ? Z_NO_FLUSH : final ? Z_FINISH : Z_SYNC_FLUSH;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      status = deflate(&stream, flush);
      part.bytes.insert(part.bytes.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    } while (status != Z_STREAM_ERROR && (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END)));
  }
  part.ok = status != Z_STREAM_ERROR;
  deflateEnd(&stream);
  return part;
}

}  // namespace

bool WritePngFile(const std::string& path, const std::uint8_t* pixels, int width, int height, std::size_t stride) {
  if (width <= 0 || height <= 0) return false;
  // The two halves of the picture are deflated at once, one on a thread of its own.
  const int middle = height / 2;
  DeflatedPart bottom;
  const auto deflateBottom = [&] { bottom = DeflateRows(pixels, width, stride, middle, height, true); };
  std::thread worker;
  try {
    worker = std::thread(deflateBottom);
  } catch (const std::system_error&) {
    deflateBottom();  // no thread to be had: one after the other
  }
  const DeflatedPart top = DeflateRows(pixels, width, stride, 0, middle, false);
  if (worker.joinable()) worker.join();
  std::vector<std::uint8_t> data = {0x78, 0x01};  // a zlib stream: deflate, 32 KiB window, fast
  data.insert(data.end(), top.bytes.begin(), top.bytes.end());
  data.insert(data.end(), bottom.bytes.begin(), bottom.bytes.end());
  PutU32(data, static_cast<std::uint32_t>(adler32_combine(top.adler, bottom.adler, static_cast<z_off_t>(bottom.length))));

  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  bool ok = top.ok && bottom.ok && std::fwrite(kSignature, 1, sizeof kSignature, file.get()) == sizeof kSignature &&
            WriteChunk(file.get(), "IHDR", header.data(), header.size());
  for (std::size_t at = 0; ok && at < data.size(); at += kOutputPiece) {
    ok = WriteChunk(file.get(), "IDAT", data.data() + at, std::min(kOutputPiece, data.size() - at));
  }
  ok = ok && WriteChunk(file.get(), "IEND", nullptr, 0);
  return std::fclose(file.release()) == 0 && ok;
}

}  // namespace plot
