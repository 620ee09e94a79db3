// PNG files of 8-bit RGB pixels. A plot is mostly flat colour: each row is
// filtered by the difference to its left neighbour (PNG's Sub filter), which
// leaves long runs of zeros, and deflated as runs (zlib gives the checksums),
// which keeps such pictures both quick to write and small. The picture may
// come in bands of rows, each deflated on its own (on threads of their own)
// and joined into one stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plot {

// Rows of pixels, each a 32-bit word 0x??RRGGBB in the machine's byte order
// (Cairo's RGB24), `stride` bytes from row to row.
struct PixelRows {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int rows = 0;
  std::size_t stride = 0;
};

// A band of rows filtered and deflated, with the Adler-32 of its bytes.
struct DeflatedBand {
  std::vector<std::uint8_t> bytes;
  std::uint32_t adler = 1;
  std::uint64_t length = 0;  // bytes before deflating
  bool ok = false;
};

// Deflates a band; `last` for the picture's last band (every other one ends
// on a byte boundary, open for the next).
DeflatedBand DeflateBand(const PixelRows& rows, bool last);

// Writes the bands, top to bottom, as one picture of `width` x `height`.
// False when the file cannot be written whole.
bool WritePngFile(const std::string& path, int width, int height, std::span<const DeflatedBand> bands);

}  // namespace plot
