#include "export/crc32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARNWICK_FOLDED_CRC 1
#endif

namespace exports {

namespace {

#ifdef TARNWICK_FOLDED_CRC
// Folding with carry-less products for the bit-reflected polynomial
// 0xEDB88320: constants are x^k mod P for the fold distances (512 bits
// then 128 bits, each +-32), the 64-to-32-bit fold, and Barrett's P and
// mu. `crc` is the register without zlib's inversions; `size` is a
// multiple of 16, at least 64.
#define TARNWICK_CLMUL __attribute__((target("pclmul,sse4.1")))

inline __m128i load(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// `x` carried over 128 or 512 bits (by `k`) onto the `next` 16 bytes.
TARNWICK_CLMUL inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

TARNWICK_CLMUL std::uint32_t Fold(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
  __m128i x1 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(bytes + 16), x3 = load(bytes + 32), x4 = load(bytes + 48);
  bytes += 64;
  size -= 64;
  const __m128i by4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  for (; size >= 64; bytes += 64, size -= 64) {
    x1 = fold(x1, by4, load(bytes));
    x2 = fold(x2, by4, load(bytes + 16));
    x3 = fold(x3, by4, load(bytes + 32));
    x4 = fold(x4, by4, load(bytes + 48));
  }
  const __m128i by1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  x1 = fold(fold(fold(x1, by1, x2), by1, x3), by1, x4);
  for (; size >= 16; bytes += 16, size -= 16) x1 = fold(x1, by1, load(bytes));
  // 128 bits to 64 (with 32 zero bits appended), then to 32 bits by Barrett's reduction.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, by1, 0x10));
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                     _mm_clmulepi64_si128(_mm_and_si128(x1, low32), _mm_set_epi64x(0, 0x163cd6124), 0x00));
  const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10), low32);
  x1 = _mm_xor_si128(x1, _mm_clmulepi64_si128(t, barrett, 0x00));
  return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}
#endif

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* bytes, std::size_t size) {
  const auto* at = static_cast<const std::uint8_t*>(bytes);
#ifdef TARNWICK_FOLDED_CRC
  if (size >= 64 && CanFold()) {
    const std::size_t folded = size & ~std::size_t{15};
    crc = ~Fold(~crc, at, folded);
    at += folded;
    size -= folded;
  }
#endif
  return static_cast<std::uint32_t>(crc32_z(crc, at, static_cast<z_size_t>(size)));
}

}  // namespace exports
