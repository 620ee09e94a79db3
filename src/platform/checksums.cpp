#include "platform/checksums.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARNWICK_VECTOR_SUMS 1
#endif

namespace exports {

namespace {

#ifdef TARNWICK_VECTOR_SUMS
// Folding with carry-less products for the bit-reflected polynomial
// 0xEDB88320: constants are x^k mod P for the fold distances (512 bits
// then 128 bits, each +-32), the 64-to-32-bit fold, and Barrett's P and
// mu. `crc` is the register without zlib's inversions; `size` is a
// multiple of 16, at least 64.
#define TARNWICK_CLMUL __attribute__((target("pclmul,sse4.1")))

inline __m128i Load16(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// `x` carried over 128 or 512 bits (by `k`) onto the `next` 16 bytes.
TARNWICK_CLMUL inline __m128i FoldOnto(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

TARNWICK_CLMUL std::uint32_t Fold(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
  __m128i x1 = _mm_xor_si128(Load16(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load16(bytes + 16), x3 = Load16(bytes + 32), x4 = Load16(bytes + 48);
  bytes += 64;
  size -= 64;
  const __m128i by4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  for (; size >= 64; bytes += 64, size -= 64) {
    x1 = FoldOnto(x1, by4, Load16(bytes));
    x2 = FoldOnto(x2, by4, Load16(bytes + 16));
    x3 = FoldOnto(x3, by4, Load16(bytes + 32));
    x4 = FoldOnto(x4, by4, Load16(bytes + 48));
  }
  const __m128i by1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  x1 = FoldOnto(FoldOnto(FoldOnto(x1, by1, x2), by1, x3), by1, x4);
  for (; size >= 16; bytes += 16, size -= 16) x1 = FoldOnto(x1, by1, Load16(bytes));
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

// Adler-32 over whole blocks of 32 bytes: for blocks x starting with sums
// (a, b), a' = a + LaneSum(x[i]) and b' = b + 32 a + LaneSum((32 - i) x[i]). Runs of
// at most kAdlerRun bytes keep the lanes' sums within 32 bits.
constexpr std::uint32_t kAdlerModulus = 65521;
constexpr std::size_t kAdlerRun = 5536;  // 173 blocks

#define TARNWICK_AVX2 __attribute__((target("avx2")))

// The sum of eight 32-bit lanes.
TARNWICK_AVX2 inline std::uint64_t LaneSum(__m256i lanes) {
  const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
  const __m128i quarter = _mm_add_epi32(half, _mm_unpackhi_epi64(half, half));
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_cvtsi128_si32(quarter)) +
                                    static_cast<std::uint32_t>(_mm_extract_epi32(quarter, 1)));
}

TARNWICK_AVX2 std::uint32_t SumBlocks(std::uint32_t adler, const std::uint8_t* bytes, std::size_t blocks) {
  std::uint64_t a = adler & 0xFFFF, b = adler >> 16;
  const __m256i weights = _mm256_set_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                          22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32);
  const __m256i ones = _mm256_set1_epi16(1), zero = _mm256_setzero_si256();
  while (blocks > 0) {
    const std::size_t run = std::min(blocks, kAdlerRun / 32);
    __m256i sums = zero, earlierSums = zero, weighted = zero;
    for (std::size_t k = 0; k < run; ++k, bytes += 32) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
      earlierSums = _mm256_add_epi32(earlierSums, sums);
      sums = _mm256_add_epi32(sums, _mm256_sad_epu8(x, zero));
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(x, weights), ones));
    }
    b = (b + 32 * run * a + 32 * LaneSum(earlierSums) + LaneSum(weighted)) % kAdlerModulus;
    a = (a + LaneSum(sums)) % kAdlerModulus;
    blocks -= run;
  }
  return static_cast<std::uint32_t>(b << 16 | a);
}

bool CanSumBlocks() {
  static const bool can = __builtin_cpu_supports("avx2");
  return can;
}
#endif

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* bytes, std::size_t size) {
  if (size == 0) return crc;  // zlib's answers 0 for no bytes at a null pointer
  const auto* at = static_cast<const std::uint8_t*>(bytes);
#ifdef TARNWICK_VECTOR_SUMS
  if (size >= 64 && CanFold()) {
    const std::size_t folded = size & ~std::size_t{15};
    crc = ~Fold(~crc, at, folded);
    at += folded;
    size -= folded;
  }
#endif
  return static_cast<std::uint32_t>(crc32_z(crc, at, static_cast<z_size_t>(size)));
}

std::uint32_t Adler32(std::uint32_t adler, const void* bytes, std::size_t size) {
  if (size == 0) return adler;  // zlib's answers 1 for no bytes at a null pointer
  const auto* at = static_cast<const std::uint8_t*>(bytes);
#ifdef TARNWICK_VECTOR_SUMS
  if (size >= 32 && CanSumBlocks()) {
    adler = SumBlocks(adler, at, size / 32);
    at += size / 32 * 32;
    size %= 32;
  }
#endif
  return static_cast<std::uint32_t>(adler32_z(adler, at, static_cast<z_size_t>(size)));
}

}  // namespace exports
