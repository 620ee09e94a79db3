#include "plot/png_file.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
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

struct Deflater {
  z_stream stream{};
  bool open = false;
  Deflater() {
    open = deflateInit2(&stream, kLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (open) deflateEnd(&stream);
  }
};

}  // namespace

bool WritePngFile(const std::string& path, const std::uint8_t* pixels, int width, int height, std::size_t stride) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  Deflater deflater;
  if (!file || !deflater.open || width <= 0 || height <= 0) return false;
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
  bool ok = std::fwrite(kSignature, 1, sizeof kSignature, file.get()) == sizeof kSignature &&
            WriteChunk(file.get(), "IHDR", header.data(), header.size());
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(width));
  std::vector<std::uint8_t> row(1 + rgb.size());
  std::vector<std::uint8_t> out(kOutputPiece);
  z_stream& stream = deflater.stream;
  for (int y = 0; ok && y <= height; ++y) {
    const bool last = y == height;
    if (!last) FilterRow(pixels + stride * static_cast<std::size_t>(y), width, rgb.data(), row.data());
    stream.next_in = last ? nullptr : row.data();
    stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
    int status = Z_OK;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      const std::size_t produced = out.size() - stream.avail_out;
      if (status == Z_STREAM_ERROR || (produced > 0 && !WriteChunk(file.get(), "IDAT", out.data(), produced))) ok = false;
    } while (ok && (stream.avail_out == 0 || (last && status != Z_STREAM_END)));
  }
  ok = ok && WriteChunk(file.get(), "IEND", nullptr, 0);
  return std::fclose(file.release()) == 0 && ok;
}

}  // namespace plot
