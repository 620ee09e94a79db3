// Bob Jenkins' lookup3 hash (hashlittle, public domain), byte by byte: the
// check sum of HDF5's superblocks, object headers and indexes.
#include <algorithm>
#include <bit>

#include "platform/checksums.h"

namespace exports {

namespace {

struct State {
  std::uint32_t a, b, c;

  void Mix() {
    a -= c, a ^= std::rotl(c, 4), c += b;
    b -= a, b ^= std::rotl(a, 6), a += c;
    c -= b, c ^= std::rotl(b, 8), b += a;
    a -= c, a ^= std::rotl(c, 16), c += b;
    b -= a, b ^= std::rotl(a, 19), a += c;
    c -= b, c ^= std::rotl(b, 4), b += a;
  }

  void Final() {
    c ^= b, c -= std::rotl(b, 14);
    a ^= c, a -= std::rotl(c, 11);
    b ^= a, b -= std::rotl(a, 25);
    c ^= b, c -= std::rotl(b, 16);
    a ^= c, a -= std::rotl(c, 4);
    b ^= a, b -= std::rotl(a, 14);
    c ^= b, c -= std::rotl(b, 24);
  }
};

// Up to four bytes as a little-endian word.
std::uint32_t Word(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return word;
}

}  // namespace

std::uint32_t Lookup3(const void* bytes, std::size_t size, std::uint32_t seed) {
  const auto* k = static_cast<const std::uint8_t*>(bytes);
  const std::uint32_t start = 0xdeadbeef + static_cast<std::uint32_t>(size) + seed;
  State s{start, start, start};
  for (; size > 12; size -= 12, k += 12) {
    s.a += Word(k, 4);
    s.b += Word(k + 4, 4);
    s.c += Word(k + 8, 4);
    s.Mix();
  }
  if (size == 0) return s.c;
  // The last one to twelve bytes, the missing ones zero.
  s.a += Word(k, std::min<std::size_t>(size, 4));
  if (size > 4) s.b += Word(k + 4, std::min<std::size_t>(size - 4, 4));
  if (size > 8) s.c += Word(k + 8, size - 8);
  s.Final();
  return s.c;
}

}  // namespace exports
