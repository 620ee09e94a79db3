// Little-endian numbers at a byte offset of a buffer read from a file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

// Builds the value byte by byte, so neither host byte order nor alignment matters: 78 56 34 12
// gives 0x12345678. The caller must ensure that four bytes are readable at the offset.
inline std::uint32_t LoadU32(const std::uint8_t* bytes, std::size_t offset) {
  const std::uint8_t* p = bytes + offset;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::int32_t LoadI32(const std::uint8_t* bytes, std::size_t offset) {
  // Keeps the bit pattern: 0xFFFFFFFF becomes -1.
  return static_cast<std::int32_t>(LoadU32(bytes, offset));
}

inline std::uint64_t LoadU64(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::uint64_t>(LoadU32(bytes, offset)) |
         static_cast<std::uint64_t>(LoadU32(bytes, offset + 4)) << 32;
}

inline double LoadF64(const std::uint8_t* bytes, std::size_t offset) {
  // Reinterprets the bits rather than converting the number: 0x3FF0000000000000 becomes 1.0.
  return std::bit_cast<double>(LoadU64(bytes, offset));
}

inline float LoadF32(const std::uint8_t* bytes, std::size_t offset) {
  return std::bit_cast<float>(LoadU32(bytes, offset));
}

}  // namespace platform
