#include "plot/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace plot {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kSubFilter = 1;
constexpr std::size_t kOutputPiece = std::size_t{1} << 16;
// Run-length matching only: after the sub filter a plot's rows are mostly
// runs of zeros, which it finds at a fraction of the cost of zlib's string
// matching, for a file some 15% larger than level 2 gives.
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

}  // namespace

DeflatedBand DeflateBand(const PixelRows& rows, bool last) {
  DeflatedBand band;
  z_stream stream{};
  if (rows.width <= 0 || deflateInit2(&stream, kLevel, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return band;
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(rows.width));
  std::vector<std::uint8_t> row(1 + rgb.size());
  std::vector<std::uint8_t> out(kOutputPiece);
  int status = Z_OK;
  for (int y = 0; y <= rows.rows && status != Z_STREAM_ERROR; ++y) {
    const bool end = y == rows.rows;
    if (!end) {
      FilterRow(rows.pixels + rows.stride * static_cast<std::size_t>(y), rows.width, rgb.data(), row.data());
      band.adler = adler32(band.adler, row.data(), static_cast<uInt>(row.size()));
      band.length += row.size();
    }
    stream.next_in = end ? nullptr : row.data();
    stream.avail_in = end ? 0 : static_cast<uInt>(row.size());
    const int flush = !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      status = deflate(&stream, flush);
      band.bytes.insert(band.bytes.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    } while (status != Z_STREAM_ERROR && (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END)));
  }
  band.ok = status != Z_STREAM_ERROR;
  deflateEnd(&stream);
  return band;
}

bool WritePngFile(const std::string& path, int width, int height, std::span<const DeflatedBand> bands) {
  if (width <= 0 || height <= 0) return false;
  std::vector<std::uint8_t> data = {0x78, 0x01};  // a zlib stream: deflate, 32 KiB window, fast
  uLong adler = 1;
  bool ok = true;
  for (const DeflatedBand& band : bands) {
    data.insert(data.end(), band.bytes.begin(), band.bytes.end());
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
    ok = ok && band.ok;
  }
  PutU32(data, static_cast<std::uint32_t>(adler));
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  ok = ok && std::fwrite(kSignature, 1, sizeof kSignature, file.get()) == sizeof kSignature &&
       WriteChunk(file.get(), "IHDR", header.data(), header.size());
  for (std::size_t at = 0; ok && at < data.size(); at += kOutputPiece) {
    ok = WriteChunk(file.get(), "IDAT", data.data() + at, std::min(kOutputPiece, data.size() - at));
  }
  ok = ok && WriteChunk(file.get(), "IEND", nullptr, 0);
  return std::fclose(file.release()) == 0 && ok;
}

}  // namespace plot
