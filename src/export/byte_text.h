// Little-endian fields of the binary formats (npz, MAT, WAV), appended to a
// byte string.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace exports {

static_assert(std::endian::native == std::endian::little, "the binary formats are written as the memory holds them");

template <typename T>
void PutLittle(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

inline void PutU16(std::string& out, std::uint16_t value) { PutLittle(out, value); }
inline void PutU32(std::string& out, std::uint32_t value) { PutLittle(out, value); }
inline void PutU64(std::string& out, std::uint64_t value) { PutLittle(out, value); }

// The code points of UTF-8 text; a byte that starts no valid sequence stands for itself.
std::u32string CodePoints(const std::string& utf8);

}  // namespace exports
