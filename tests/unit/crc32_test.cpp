/*
 * Runs exports::Crc32 and zlib's crc32_z over the same bytes and expects equal sums. Both get the
 * same start value, so continuing a sum is tested as well as beginning one. The random engine has
 * a fixed seed, so a failing size and offset fail again on the next run.
 */
#include "export/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

std::uint32_t ZlibCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
  return static_cast<std::uint32_t>(crc32_z(crc, bytes, static_cast<z_size_t>(size)));
}

// Every length up to a few folds and some long ones, from every alignment,
// continuing random check sums: the folded sum must be zlib's.
TEST(Crc32, EqualsZlibsForAnyLengthAlignmentAndStart) {
  std::mt19937_64 random(17);
  std::vector<std::uint8_t> bytes(3 << 20);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 300; ++size) sizes.push_back(size);
  for (const std::size_t size : {1023u, 4096u, 65537u, 1u << 20, (2u << 20) + 13}) sizes.push_back(size);
  for (const std::size_t size : sizes) {
    // Sizes up to 300 take all 16 offsets, longer ones only 0, 5, 10 and 15. The furthest read
    // ends at 2097165 + 15 bytes, inside the buffer's 3145728.
    for (std::size_t offset = 0; offset < 16; offset += size > 300 ? 5 : 1) {
      const std::uint32_t start = offset % 3 == 0 ? 0 : static_cast<std::uint32_t>(random());
      ASSERT_EQ(exports::Crc32(start, bytes.data() + offset, size), ZlibCrc(start, bytes.data() + offset, size))
          << size << " bytes at " << offset;
    }
  }
}

TEST(Crc32, KnownValues) {
  const std::string text = "123456789";
  EXPECT_EQ(exports::Crc32(0, text.data(), text.size()), 0xCBF43926u);
  const std::vector<std::uint8_t> zeros(1000, 0);
  EXPECT_EQ(exports::Crc32(0, zeros.data(), zeros.size()), ZlibCrc(0, zeros.data(), zeros.size()));
}

}  // namespace
