// PNG files of 8-bit RGB pixels, written with zlib. A plot is mostly flat
// colour: each row is filtered by the difference to its left neighbour
// (PNG's Sub filter) and deflated for speed, which keeps such pictures both
// quick to write and small. The two halves of the rows are deflated at once
// on two threads and joined into one stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plot {

// Writes `height` rows of `width` pixels, each a 32-bit word 0x??RRGGBB in
// the machine's byte order (Cairo's RGB24), `stride` bytes from row to row.
// False when the file cannot be written whole.
bool WritePngFile(const std::string& path, const std::uint8_t* pixels, int width, int height, std::size_t stride);

}  // namespace plot
