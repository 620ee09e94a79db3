// The check sums of the binary formats at memory speed: CRC-32 (the zip
// archive's) folded 64 bytes a step by carry-less products, Adler-32 (the
// zlib stream's) summed 32 bytes a step in vector registers, where the
// processor has them; zlib's own elsewhere. And Bob Jenkins' lookup3 hash,
// the check sum of an HDF5 file's metadata (a few hundred bytes at a time).
#pragma once

#include <cstddef>
#include <cstdint>

namespace exports {

// The CRC-32 of `size` bytes continuing `crc` (0 to start), as zlib's crc32_z;
// no bytes leave it as it is, whatever `bytes` is.
std::uint32_t Crc32(std::uint32_t crc, const void* bytes, std::size_t size);

// The Adler-32 of `size` bytes continuing `adler` (1 to start), as zlib's adler32_z;
// no bytes leave it as it is.
std::uint32_t Adler32(std::uint32_t adler, const void* bytes, std::size_t size);

// lookup3's hashlittle of `size` bytes with the initial value `seed` (HDF5: 0).
std::uint32_t Lookup3(const void* bytes, std::size_t size, std::uint32_t seed = 0);

}  // namespace exports
