// CRC-32 (the zip archive's, zlib's crc32) at memory speed: processors with
// carry-less multiplication fold 64 bytes a step, others use zlib's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace exports {

// The CRC-32 of `size` bytes continuing `crc` (0 to start), as zlib's crc32_z.
std::uint32_t Crc32(std::uint32_t crc, const void* bytes, std::size_t size);

}  // namespace exports
