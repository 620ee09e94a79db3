// The quick path of WriteExp6. The seven significant digits of |v| are the
// integer nearest to y = |v| * 10^q, with q chosen so that y lies in
// [10^6, 10^7). y is computed in double precision with at most two roundings
// of the exactly representable powers 10^0 to 10^22, so it is within 3e-9 of
// the exact product. Whenever y lies that close to a half, the rounding could
// go either way and WriteExp decides instead.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "text/number_text.h"

namespace numtext {
namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;
constexpr int kLargestScale = 2 * kLargestExactPower;
// Well above the error of y, well below the distance of y to a half when it
// is not a tie.
constexpr double kTieMargin = 1e-7;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* PutPair(char* at, std::uint32_t pair) {
  std::memcpy(at, kDigitPairs + 2 * pair, 2);
  return at + 2;
}

// magnitude * 10^scale, |scale| <= kLargestScale.
double Scale(double magnitude, int scale) {
  if (scale >= 0) {
    if (scale <= kLargestExactPower) return magnitude * kPowersOfTen[scale];
    return magnitude * kPowersOfTen[kLargestExactPower] * kPowersOfTen[scale - kLargestExactPower];
  }
  if (-scale <= kLargestExactPower) return magnitude / kPowersOfTen[-scale];
  return magnitude / kPowersOfTen[kLargestExactPower] / kPowersOfTen[-scale - kLargestExactPower];
}

// The seven digits and the decimal exponent of a positive finite magnitude;
// false when the quick path cannot decide them.
bool SevenDigits(double magnitude, std::uint32_t& digits, int& exponent) {
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int binaryExponent = static_cast<int>(bits >> 52) - 1023;  // magnitude in [2^e, 2^(e+1))
  // floor(e * log10(2)): the decimal exponent, or one below it.
  const int estimate = (binaryExponent * 78913) >> 18;
  int scale = 6 - estimate;
  if (scale > kLargestScale || scale < -kLargestScale + 1 || (bits >> 52) == 0) return false;
  double y = Scale(magnitude, scale);
  if (y >= 1e7) y = Scale(magnitude, --scale);
  if (y < 1e6 || y >= 1e7) return false;
  const double whole = std::floor(y);
  const double fraction = y - whole;
  if (std::fabs(fraction - 0.5) < kTieMargin) return false;
  digits = static_cast<std::uint32_t>(whole) + (fraction > 0.5 ? 1u : 0u);
  exponent = 6 - scale;
  if (digits == 10000000) {
    digits = 1000000;
    ++exponent;
  }
  return true;
}

char* PutDigitsAndExponent(char* at, std::uint32_t digits, int exponent) {
  *at++ = static_cast<char>('0' + digits / 1000000);
  *at++ = '.';
  const std::uint32_t rest = digits % 1000000;
  at = PutPair(at, rest / 10000);
  at = PutPair(at, rest / 100 % 100);
  at = PutPair(at, rest % 100);
  *at++ = 'E';
  *at++ = exponent < 0 ? '-' : '+';
  const auto magnitude = static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent);
  *at++ = static_cast<char>('0' + magnitude / 100);
  return PutPair(at, magnitude % 100);
}

}  // namespace

char* WriteExp6(char* first, double value, ExpFormat format) {
  // The text is at least 13 characters long, so widths up to 13 never pad.
  constexpr int kShortestText = 13;
  if (format.precision != 6 || format.width > kShortestText || !std::isfinite(value)) {
    return WriteExp(first, value, format);
  }
  std::uint32_t digits = 0;
  int exponent = 0;
  const double magnitude = std::fabs(value);
  if (magnitude != 0 && !SevenDigits(magnitude, digits, exponent)) return WriteExp(first, value, format);
  char* at = first;
  if (std::signbit(value)) *at++ = '-';
  else if (format.forceSign) *at++ = '+';
  if (magnitude == 0) {
    std::memcpy(at, "0.000000E+000", kShortestText);
    return at + kShortestText;
  }
  return PutDigitsAndExponent(at, digits, exponent);
}

}  // namespace numtext
