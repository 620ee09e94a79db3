#include "platform/checksums.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

std::uint32_t ZlibCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
  return static_cast<std::uint32_t>(crc32_z(crc, bytes, static_cast<z_size_t>(size)));
}

std::uint32_t ZlibAdler(std::uint32_t adler, const std::uint8_t* bytes, std::size_t size) {
  return static_cast<std::uint32_t>(adler32_z(adler, bytes, static_cast<z_size_t>(size)));
}

// Every length up to a few folds and some long ones, from every alignment,
// continuing random check sums: each sum must be zlib's.
TEST(Checksums, EqualZlibsForAnyLengthAlignmentAndStart) {
  std::mt19937_64 random(17);
  std::vector<std::uint8_t> bytes(3 << 20);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 300; ++size) sizes.push_back(size);
  for (const std::size_t size : {1023u, 4096u, 65537u, 1u << 20, (2u << 20) + 13}) sizes.push_back(size);
  for (const std::size_t size : sizes) {
    for (std::size_t offset = 0; offset < 16; offset += size > 300 ? 5 : 1) {
      const std::uint8_t* at = bytes.data() + offset;
      const std::uint32_t start = offset % 3 == 0 ? 0 : static_cast<std::uint32_t>(random());
      ASSERT_EQ(exports::Crc32(start, at, size), ZlibCrc(start, at, size)) << size << " bytes at " << offset;
      // An Adler-32 is two sums below 65521.
      const std::uint32_t adler = offset % 3 == 0 ? 1 : static_cast<std::uint32_t>(random() % 65521 << 16 | random() % 65521);
      ASSERT_EQ(exports::Adler32(adler, at, size), ZlibAdler(adler, at, size)) << size << " bytes at " << offset;
    }
  }
}

// Known values, and bytes of 255 only: the largest sums before each reduction.
TEST(Checksums, KnownValuesAndTheLargestSums) {
  const std::string text = "123456789";
  EXPECT_EQ(exports::Crc32(0, text.data(), text.size()), 0xCBF43926u);
  EXPECT_EQ(exports::Adler32(1, text.data(), text.size()), 0x091E01DEu);
  const std::vector<std::uint8_t> full(100000, 255);
  EXPECT_EQ(exports::Adler32(65520u << 16 | 65520u, full.data(), full.size()),
            ZlibAdler(65520u << 16 | 65520u, full.data(), full.size()));
  EXPECT_EQ(exports::Crc32(0, full.data(), full.size()), ZlibCrc(0, full.data(), full.size()));
}

// lookup3's own published values: no bytes, and a sentence of 30 bytes
// (two rounds and a tail of six) with two seeds.
TEST(Checksums, Lookup3KnownValues) {
  const std::string text = "Four score and seven years ago";
  EXPECT_EQ(exports::Lookup3(text.data(), 0), 0xdeadbeefu);
  EXPECT_EQ(exports::Lookup3(text.data(), 0, 0xdeadbeef), 0xbd5b7ddeu);
  EXPECT_EQ(exports::Lookup3(text.data(), text.size()), 0x17770551u);
  EXPECT_EQ(exports::Lookup3(text.data(), text.size(), 1), 0xcd628161u);
}

}  // namespace
