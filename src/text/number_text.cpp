#include "text/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace numtext {
namespace {

// Shifts [first, end) right so that it fills `width` characters, padding on the
// left with blanks, or with zeros after a leading sign when zeroPad is set.
char* PadLeft(char* first, char* end, int width, bool zeroPad) {
  const std::ptrdiff_t length = end - first;
  if (width <= length) return end;
  const std::ptrdiff_t pad = width - length;
  char* digits = first;
  if (zeroPad && (*first == '-' || *first == '+' || *first == ' ')) ++digits;
  for (char* p = end; p != digits;) {
    --p;
    p[pad] = *p;
  }
  std::fill(digits, digits + pad, zeroPad ? '0' : ' ');
  return end + pad;
}

// inf and nan as printf prints them: sign (or '+'), then the word in the
// case of the conversion, blank-padded to the width even with the '0' flag.
char* WriteNonFinite(char* first, double value, bool upperCase, bool forceSign, int width) {
  char* p = first;
  if (std::signbit(value)) *p++ = '-';
  else if (forceSign) *p++ = '+';
  const char* word = std::isnan(value) ? (upperCase ? "NAN" : "nan") : (upperCase ? "INF" : "inf");
  std::memcpy(p, word, 3);
  return PadLeft(first, p + 3, width, false);
}

// The powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;

// |value| times 10^power, correctly rounded once (an exact power of ten).
double ScaleByPowerOfTen(double magnitude, int power) {
  return power >= 0 ? magnitude * kExactPowersOfTen[power] : magnitude / kExactPowersOfTen[-power];
}

// The integer nearest to the exact product of a double and a power of ten, of
// which `scaled` (below 2^52) is the once-rounded value: the product differs
// from it by at most |product| * 2^-53, less than scaled * 2^-52. False when
// the product may lie so close to a half that this error could decide the
// rounding (exact ties included); the caller then takes the exact path.
bool RoundScaled(double scaled, std::uint64_t& nearest) {
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;  // exact below 2^52
  if (std::fabs(fraction - 0.5) <= scaled * 0x1p-52) return false;
  nearest = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  return true;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes exactly `count` decimal digits of `value` (zeros in front) ending at `end`.
void WriteDigitsBackward(char* end, std::uint64_t value, int count) {
  while (count >= 2) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
    count -= 2;
  }
  if (count == 1) *--end = static_cast<char>('0' + value % 10);
}

// A decimal exponent of a double (below 1000 in size): sign and three digits.
char* WriteExponent(char* p, int exponent) {
  *p++ = exponent < 0 ? '-' : '+';
  const auto magnitude = static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent);
  WriteDigitsBackward(p + 3, magnitude, 3);
  return p + 3;
}

// The E-format digits of a finite non-zero normal `magnitude` in double
// arithmetic, for precisions 1 to 9 and decimal exponents whose scaling is
// exact; nullptr when that cannot decide the rounding. Writes the mantissa
// and the exponent, no sign.
char* WriteExpDigitsFast(char* p, double magnitude, int precision) {
  if (precision < 1 || precision > 9) return nullptr;
  const auto biased = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52);
  if (biased == 0) return nullptr;  // subnormal
  // magnitude lies in [2^b, 2^(b+1)): its decimal exponent is floor(b log10 2) or one more.
  const int b = biased - 1023;
  int exponent = (b * 78913) >> 18;
  const double top = kExactPowersOfTen[precision + 1];
  double scaled = 0.0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int power = precision - exponent;
    if (power < -kMaxExactPower || power > kMaxExactPower) return nullptr;
    scaled = ScaleByPowerOfTen(magnitude, power);
    if (scaled < top) break;
    ++exponent;
  }
  std::uint64_t digits;
  if (!RoundScaled(scaled, digits)) return nullptr;
  if (digits >= static_cast<std::uint64_t>(top)) {  // rounded up to the next power of ten
    digits /= 10;
    ++exponent;
  }
  WriteDigitsBackward(p + precision + 2, digits, precision + 1);
  p[0] = p[1];
  p[1] = '.';
  p += precision + 2;
  *p++ = 'E';
  return WriteExponent(p, exponent);
}

// The fixed-point digits of a finite `magnitude` in double arithmetic, for
// precisions up to 15 and scaled values below 10^15; nullptr when that cannot
// decide the rounding. No sign.
char* WriteFixedDigitsFast(char* p, double magnitude, int precision) {
  if (precision < 0 || precision > 15) return nullptr;
  const double scaled = ScaleByPowerOfTen(magnitude, precision);
  if (!(scaled < 1e15)) return nullptr;
  std::uint64_t digits;
  if (!RoundScaled(scaled, digits)) return nullptr;
  const auto unit = static_cast<std::uint64_t>(kExactPowersOfTen[precision]);
  p = std::to_chars(p, p + 20, digits / unit).ptr;
  if (precision == 0) return p;
  *p++ = '.';
  WriteDigitsBackward(p + precision, digits % unit, precision);
  return p + precision;
}

}  // namespace

char* WriteExp(char* first, double value, ExpFormat format) {
  if (!std::isfinite(value)) return WriteNonFinite(first, value, true, format.forceSign, format.width);
  char* p = first;
  if (std::signbit(value)) *p++ = '-';
  else if (format.forceSign) *p++ = '+';
  if (value != 0.0) {
    if (char* end = WriteExpDigitsFast(p, std::fabs(value), format.precision)) {
      return PadLeft(first, end, format.width, false);
    }
  }
  p = first;
  if (format.forceSign && !std::signbit(value)) *p++ = '+';
  // to_chars rounds exactly as printf does; it writes "d.dddddde+XX".
  char* end = std::to_chars(p, first + kMaxNumberChars, value, std::chars_format::scientific,
                            format.precision).ptr;
  char* e = std::find(p, end, 'e');
  *e = 'E';
  char* expDigits = e + 2;  // past the exponent's sign
  const std::ptrdiff_t digitCount = end - expDigits;
  if (digitCount < 3) {
    const std::ptrdiff_t missing = 3 - digitCount;
    std::memmove(expDigits + missing, expDigits, static_cast<std::size_t>(digitCount));
    std::memset(expDigits, '0', static_cast<std::size_t>(missing));
    end += missing;
  }
  return PadLeft(first, end, format.width, false);
}

char* WriteFixed(char* first, double value, FixedFormat format) {
  if (!std::isfinite(value)) return WriteNonFinite(first, value, false, format.forceSign, format.width);
  char* p = first;
  if (std::signbit(value)) *p++ = '-';
  else if (format.forceSign) *p++ = '+';
  if (char* end = WriteFixedDigitsFast(p, std::fabs(value), format.precision)) {
    return PadLeft(first, end, format.width, format.zeroPad);
  }
  p = first;
  if (format.forceSign && !std::signbit(value)) *p++ = '+';
  char* end = std::to_chars(p, first + kMaxNumberChars, value, std::chars_format::fixed,
                            format.precision).ptr;
  return PadLeft(first, end, format.width, format.zeroPad);
}

char* WriteInt(char* first, std::int64_t value, int width, bool zeroPad) {
  char* end = std::to_chars(first, first + kMaxNumberChars, value).ptr;
  return PadLeft(first, end, width, zeroPad);
}

char* WriteHex(char* first, std::uint64_t value) {
  return std::to_chars(first, first + kMaxNumberChars, value, 16).ptr;
}

namespace {
template <typename Writer>
void AppendWith(std::string& out, Writer write) {
  char buffer[kMaxNumberChars];
  out.append(buffer, write(buffer));
}
}  // namespace

void AppendExp(std::string& out, double value, ExpFormat format) {
  AppendWith(out, [&](char* b) { return WriteExp(b, value, format); });
}
void AppendFixed(std::string& out, double value, FixedFormat format) {
  AppendWith(out, [&](char* b) { return WriteFixed(b, value, format); });
}
void AppendInt(std::string& out, std::int64_t value, int width, bool zeroPad) {
  AppendWith(out, [&](char* b) { return WriteInt(b, value, width, zeroPad); });
}
void AppendHex(std::string& out, std::uint64_t value) {
  AppendWith(out, [&](char* b) { return WriteHex(b, value); });
}

std::string ExpText(double value, ExpFormat format) {
  std::string s;
  AppendExp(s, value, format);
  return s;
}
std::string FixedText(double value, FixedFormat format) {
  std::string s;
  AppendFixed(s, value, format);
  return s;
}
std::string IntText(std::int64_t value) {
  std::string s;
  AppendInt(s, value);
  return s;
}

}  // namespace numtext
