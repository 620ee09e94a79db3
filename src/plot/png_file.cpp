#include "plot/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/checksums.h"

namespace plot {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kSubFilter = 1;
constexpr std::size_t kOutputPiece = std::size_t{1} << 16;

void PutU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One chunk: length, type, data and the CRC of type and data.
bool WriteChunk(std::FILE* file, const char* type, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> head;
  PutU32(head, static_cast<std::uint32_t>(size));
  head.insert(head.end(), type, type + 4);
  std::vector<std::uint8_t> tail;
  PutU32(tail, exports::Crc32(exports::Crc32(0, type, 4), data, size));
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

// Deflate with the fixed Huffman codes and one kind of match, the repeat
// of the byte before (distance 1): after the Sub filter a plot's rows are
// long runs of zeros with a few other bytes between, which this codes at a
// few bits per run, many times faster than zlib's string matching.
class RunLengthDeflater {
 public:
  RunLengthDeflater() {
    for (int symbol = 0; symbol < 288; ++symbol) literal_[symbol] = FixedCode(symbol);
    for (int length = 3; length <= 258; ++length) match_[length] = MatchCode(length);
  }

  void StartBlock(bool last) { Put(last ? 3 : 2, 3); }  // BFINAL, BTYPE 01: fixed codes

  // Codes `bytes` as literals and runs; `previous` is the byte before them
  // in the stream, or -1 at its start.
  void Add(const std::uint8_t* bytes, std::size_t size, int& previous) {
    std::size_t at = 0;
    while (at < size) {
      const std::uint8_t byte = bytes[at];
      if (byte != previous) {
        PutCode(literal_[byte]);
        previous = byte;
        ++at;
        continue;
      }
      std::size_t run = RunLength(bytes + at, size - at);
      at += run;
      while (run >= 3) {
        std::size_t length = std::min<std::size_t>(run, 258);
        if (run > length && run - length < 3) length = run - 3;  // at least 3 left for the next match
        PutCode(match_[length]);
        run -= length;
      }
      for (; run > 0; --run) PutCode(literal_[byte]);
    }
  }

  // Ends the block; a block that is not the last is followed by an empty
  // stored block, so that the stream ends on a whole byte.
  std::vector<std::uint8_t> Finish(bool last) {
    PutCode(literal_[256]);
    if (!last) Put(0, 3);
    if (bitCount_ % 8 != 0) Put(0, 8 - bitCount_ % 8);
    if (!last) Put(0xFFFF0000u, 32);  // LEN 0, NLEN 0xFFFF
    while (bitCount_ > 0) Drain();
    return std::move(bytes_);
  }

 private:
  struct Code {
    std::uint32_t bits = 0;  // in the order they are written, first bit lowest
    int length = 0;
  };

  // How many bytes from `bytes` on equal the first, compared eight at a time.
  static std::size_t RunLength(const std::uint8_t* bytes, std::size_t size) {
    const std::uint64_t pattern = bytes[0] * 0x0101010101010101ull;
    std::size_t run = 1;
    for (; run + 8 <= size; run += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + run, 8);
      if (word != pattern) break;
    }
    while (run < size && bytes[run] == bytes[0]) ++run;
    return run;
  }

  static std::uint32_t Reversed(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    return reversed;
  }

  static Code FixedCode(int symbol) {
    if (symbol < 144) return {Reversed(0x30 + symbol, 8), 8};
    if (symbol < 256) return {Reversed(0x190 + symbol - 144, 9), 9};
    if (symbol < 280) return {Reversed(symbol - 256, 7), 7};
    return {Reversed(0xC0 + symbol - 280, 8), 8};
  }

  // The length's symbol and extra bits, then distance 1 (code 0, five bits).
  static Code MatchCode(int length) {
    static constexpr int kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    int index = 28;
    while (kBase[index] > length) --index;
    const int extraBits = index < 8 || index == 28 ? 0 : (index - 4) / 4;
    Code code = FixedCode(257 + index);
    code.bits |= static_cast<std::uint32_t>(length - kBase[index]) << code.length;
    code.length += extraBits + 5;
    return code;
  }

  void PutCode(const Code& code) { Put(code.bits, code.length); }

  void Put(std::uint32_t bits, int length) {
    buffer_ |= static_cast<std::uint64_t>(bits) << bitCount_;
    bitCount_ += length;
    if (bitCount_ >= 32) Drain();
  }

  void Drain() {
    const int whole = std::min(bitCount_, 32) / 8 * 8;
    for (int i = 0; i < whole; i += 8) bytes_.push_back(static_cast<std::uint8_t>(buffer_ >> i));
    buffer_ >>= whole;
    bitCount_ -= whole;
  }

  Code literal_[288];
  Code match_[259];
  std::uint64_t buffer_ = 0;
  int bitCount_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

DeflatedBand DeflateBand(const PixelRows& rows, bool last) {
  DeflatedBand band;
  if (rows.width <= 0) return band;
  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(rows.width));
  std::vector<std::uint8_t> row(1 + rgb.size());
  RunLengthDeflater deflater;
  deflater.StartBlock(last);
  int previous = -1;
  for (int y = 0; y < rows.rows; ++y) {
    FilterRow(rows.pixels + rows.stride * static_cast<std::size_t>(y), rows.width, rgb.data(), row.data());
    band.adler = exports::Adler32(band.adler, row.data(), row.size());
    band.length += row.size();
    deflater.Add(row.data(), row.size(), previous);
  }
  band.bytes = deflater.Finish(last);
  band.ok = true;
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
