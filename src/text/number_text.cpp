#include "text/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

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

using detail::kExactPowersOfTen;
using detail::NearestInteger;
using detail::WriteDigitPair;

// The eight digits of value < 10^8 that end at `end`, in two independent halves.
void WriteEightDigits(char* end, std::uint32_t value) {
  const std::uint32_t high = value / 10000;
  const std::uint32_t low = value % 10000;
  WriteDigitPair(end - 8, high / 100);
  WriteDigitPair(end - 6, high % 100);
  WriteDigitPair(end - 4, low / 100);
  WriteDigitPair(end - 2, low % 100);
}

// Writes exactly `count` decimal digits of `value` (zeros in front) ending at `end`.
void WriteDigitsBackward(char* end, std::uint64_t value, int count) {
  for (; count >= 8; count -= 8, end -= 8) {
    WriteEightDigits(end, static_cast<std::uint32_t>(value % 100000000));
    value /= 100000000;
  }
  auto rest = static_cast<std::uint32_t>(value);
  for (; count >= 2; count -= 2, rest /= 100) {
    end -= 2;
    WriteDigitPair(end, rest % 100);
  }
  if (count == 1) *--end = static_cast<char>('0' + rest % 10);
}

int DecimalDigits(std::uint64_t value) {
  int count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

// The E-format text of a finite non-zero normal `value` in double arithmetic,
// for precisions 1 to 9 and decimal exponents whose scaling is exact; nullptr
// when that cannot decide the rounding.
char* WriteExpFast(char* first, double value, ExpFormat format) {
  const int precision = format.precision;
  if (precision < 1 || precision > 9) return nullptr;
  std::int64_t digits = 0;
  int exponent = 0;
  if (!detail::SignificantDigits(std::fabs(value), precision, digits, exponent)) return nullptr;
  char* p = first;
  if (std::signbit(value)) *p++ = '-';
  else if (format.forceSign) *p++ = '+';
  // d.ddd: the digits one place to the right, then the first moved before the point.
  WriteDigitsBackward(p + precision + 2, static_cast<std::uint64_t>(digits), precision + 1);
  p[0] = p[1];
  p[1] = '.';
  p += precision + 2;
  p[0] = 'E';
  p[1] = exponent < 0 ? '-' : '+';
  WriteDigitsBackward(p + 5, static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent), 3);
  // Sign, seven characters and the exponent: always wider than the widths in use.
  return PadLeft(first, p + 5, format.width, false);
}

// The fixed-point text of a finite `value` in double arithmetic, for
// precisions up to 15 and scaled values below 10^15; nullptr when that cannot
// decide the rounding.
char* WriteFixedFast(char* first, double value, FixedFormat format) {
  const int precision = format.precision;
  if (precision < 0 || precision > 15) return nullptr;
  const double scaled = std::fabs(value) * kExactPowersOfTen[precision];
  if (!(scaled < 1e15)) return nullptr;
  const std::int64_t digits = NearestInteger(scaled);
  if (digits < 0) return nullptr;
  const auto unit = static_cast<std::uint64_t>(kExactPowersOfTen[precision]);
  const std::uint64_t whole = static_cast<std::uint64_t>(digits) / unit;
  const int wholeDigits = DecimalDigits(whole);
  const bool sign = std::signbit(value) || format.forceSign;
  const int length = (sign ? 1 : 0) + wholeDigits + (precision > 0 ? precision + 1 : 0);
  const int pad = format.width > length ? format.width - length : 0;
  char* p = first;
  if (!format.zeroPad) p = std::fill_n(p, pad, ' ');
  if (sign) *p++ = std::signbit(value) ? '-' : '+';
  if (format.zeroPad) p = std::fill_n(p, pad, '0');
  WriteDigitsBackward(p + wholeDigits, whole, wholeDigits);
  p += wholeDigits;
  if (precision == 0) return p;
  *p = '.';
  WriteDigitsBackward(p + 1 + precision, static_cast<std::uint64_t>(digits) % unit, precision);
  return p + 1 + precision;
}

}  // namespace

char* WriteExp(char* first, double value, ExpFormat format) {
  if (!std::isfinite(value)) return WriteNonFinite(first, value, true, format.forceSign, format.width);
  if (char* end = WriteExpFast(first, value, format)) return end;
  char* p = first;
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
  if (char* end = WriteFixedFast(first, value, format)) return end;
  char* p = first;
  if (format.forceSign && !std::signbit(value)) *p++ = '+';
  char* end = std::to_chars(p, first + kMaxNumberChars, value, std::chars_format::fixed,
                            format.precision).ptr;
  return PadLeft(first, end, format.width, format.zeroPad);
}

char* WriteInt(char* first, std::int64_t value, int width, bool zeroPad) {
  char* end = std::to_chars(first, first + kMaxNumberChars, value).ptr;
  return PadLeft(first, end, width, zeroPad);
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

void AppendHex(std::string& out, std::uint64_t value, int width) {
  char digits[16];
  const auto length = static_cast<int>(std::to_chars(digits, digits + sizeof digits, value, 16).ptr - digits);
  if (width > length) out.append(static_cast<std::size_t>(width - length), '0');
  out.append(digits, static_cast<std::size_t>(length));
}

namespace {

// The prefixes of the powers of 1000 from 1e-24 to 1e24.
constexpr const char* kPrefixes[] = {"y", "z", "a", "f", "p", "n", "u", "m", "", "k", "M", "G", "T", "P", "E", "Z", "Y"};
constexpr int kUnitPrefix = 8;  // kPrefixes[8] is the unit itself
constexpr int kPrefixCount = 17;

}  // namespace

std::string EngineeringText(double value, std::string_view unit) {
  std::string text;
  std::string suffix(unit);  // what follows the number after a blank
  if (!std::isfinite(value) || value == 0.0) {
    text = std::isnan(value) ? "nan" : (value == 0.0 ? "0" : (value > 0 ? "inf" : "-inf"));
  } else {
    // Four significant digits as "d.dddE+xxx": the digits and the power of
    // ten, rounded once; the point then moves right to a power of 1000.
    const std::string scientific = ExpText(std::fabs(value), ExpFormat{3, 0, false});
    const std::size_t mark = scientific.find('E');
    const std::string digits = scientific.substr(0, 1) + scientific.substr(2, mark - 2);
    double power = 0;
    ParseNumber(std::string_view(scientific).substr(mark + 1), power);
    const int exponent = static_cast<int>(power);
    const int thousands = exponent >= 0 ? exponent / 3 : -((2 - exponent) / 3);
    const auto whole = static_cast<std::size_t>(exponent - 3 * thousands + 1);
    if (value < 0) text += '-';
    text += digits.substr(0, whole);
    std::string fraction = digits.substr(whole);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += '.' + fraction;
    const int prefix = thousands + kUnitPrefix;
    if (prefix >= 0 && prefix < kPrefixCount) {
      suffix = kPrefixes[prefix] + suffix;
    } else {
      text += thousands < 0 ? "e-" : "e+";
      AppendInt(text, 3 * (thousands < 0 ? -thousands : thousands));
    }
  }
  if (!suffix.empty()) text += ' ' + suffix;
  return text;
}

namespace {

constexpr std::uint64_t kPowersOfTenU64[] = {1ull,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};

__extension__ typedef unsigned __int128 U128;  // GCC's, on every target Tarnwick builds for

constexpr int kLargestFiveExponent = 27;  // 5^27 < 2^63

constexpr std::uint64_t PowerOfFive(int k) {
  std::uint64_t power = 1;
  for (int i = 0; i < k; ++i) power *= 5;
  return power;
}

// Divides [low, high] by `Step` (a power of ten) when a multiple of it lies
// within: low rounded up, high rounded down.
template <std::uint64_t Step>
bool DivideOnce(std::uint64_t& low, std::uint64_t& high) {
  const std::uint64_t up = (low + Step - 1) / Step;
  const std::uint64_t down = high / Step;
  if (up > down) return false;
  low = up;
  high = down;
  return true;
}

// DivideOnce as long as it can; the digits it removed.
template <std::uint64_t Step>
int RemoveDigits(std::uint64_t& low, std::uint64_t& high, int digits) {
  int removed = 0;
  while (DivideOnce<Step>(low, high)) removed += digits;
  return removed;
}

// How a number's digits are laid out: as std::to_chars writes a double
// (fixed or scientific, whichever is shorter, fixed on a tie), or as people
// read them in a table (fixed from 1e-4 up to 1e16, as Python prints a float).
enum class Notation { Shortest, Readable };

// Writes digits * 10^lastExponent (digits > 0 and not a multiple of 10) in
// `notation`.
char* WriteSignificand(char* first, std::uint64_t digits, int lastExponent, Notation notation = Notation::Shortest) {
  // The digits into a field with room for a whole block of 20 to be copied
  // from `text`, their first.
  int count = static_cast<int>(((64 - std::countl_zero(digits)) * 1233) >> 12) + 1;  // digits, or one more
  if (digits < kPowersOfTenU64[count - 1]) --count;
  char field[48];
  WriteDigitsBackward(field + 24, digits, count);
  const char* text = field + 24 - count;
  const int exponent = count - 1 + lastExponent;  // of the leading digit
  const int exponentSize = exponent < 0 ? -exponent : exponent;
  const int fixedLength = exponent < 0 ? count + 1 - exponent : exponent + 1 < count ? count + 1 : exponent + 1;
  const int scientificLength = count + (count > 1 ? 1 : 0) + (exponentSize < 100 ? 4 : 5);  // "e-05", "e+100"
  // Whole blocks are copied: the caller's room of kMaxNumberChars holds them.
  // Fixed notation is the shorter only with at most four zeros before the
  // digits or five after them.
  static constexpr char kZeros[32] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                                      '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
  const bool scientific = notation == Notation::Readable ? exponent < -4 || exponent >= 16
                                                         : scientificLength < fixedLength;
  char* p = first;
  if (scientific) {
    p[0] = text[0];
    p[1] = '.';
    std::memcpy(p + 2, text + 1, 19);
    p += count > 1 ? count + 1 : 1;
    p[0] = 'e';
    p[1] = exponent < 0 ? '-' : '+';
    if (exponentSize >= 100) {
      p[2] = static_cast<char>('0' + exponentSize / 100);
      ++p;
    }
    detail::WriteDigitPair(p + 2, static_cast<std::uint32_t>(exponentSize % 100));
    return p + 4;
  }
  if (exponent < 0) {
    p[0] = '0';
    p[1] = '.';
    std::memcpy(p + 2, kZeros, sizeof kZeros);
    p += 1 - exponent;
    std::memcpy(p, text, 20);
    return p + count;
  }
  if (exponent + 1 < count) {
    std::memcpy(p, text, 20);
    p += exponent + 1;
    *p = '.';
    std::memcpy(p + 1, text + exponent + 1, 20);
    return p + count - exponent;
  }
  std::memcpy(p, text, 20);
  std::memcpy(p + count, kZeros, sizeof kZeros);
  return p + exponent + 1;
}

// The shortest text, as std::to_chars gives it, of a positive normal double
// m * 2^e with -86 <= e <= -3 (from about 5.8e-11 to 1.1e15), worked out in
// exact integer arithmetic; nullptr for any other value. In units of
// 10^-k (k chosen so that the interval that reads back as the value spans
// at least ten of them) the value is exact as X + fraction / 2^shift, and
// the interval's ends too: the fewest digits are those of the coarsest power
// of ten that has a multiple inside, and of its multiples the one nearest the
// value (an exact tie to the even one), as std::to_chars chooses.
char* WriteShortestPositive(char* first, std::uint64_t bits) {
  const int biased = static_cast<int>(bits >> 52);
  const int e = biased - 1075;
  if (e < -86 || e > -3) return nullptr;
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int k = ((-e * 78913) >> 18) + 2;  // floor(-e log10 2) + 2 (or one more): 10^k >= 10 * 2^-e
  if (k > kLargestFiveExponent) return nullptr;
  static constexpr auto kFives = [] {
    std::array<std::uint64_t, kLargestFiveExponent + 1> fives{};
    for (int i = 0; i <= kLargestFiveExponent; ++i) fives[static_cast<std::size_t>(i)] = PowerOfFive(i);
    return fives;
  }();
  // value * 10^k = m * 5^k * 2^(k + e) = (4 m 5^k) / 2^shift, shift = 2 - k - e (at most 61).
  const int shift = 2 - k - e;
  const std::uint64_t five = kFives[static_cast<std::size_t>(k)];
  const U128 centre = static_cast<U128>(4 * m) * five;
  const U128 above = centre + 2 * U128{five};                                             // half an ulp up
  const U128 below = centre - (m == (std::uint64_t{1} << 52) && biased > 1 ? five : 2 * U128{five});  // down
  const U128 mask = (U128{1} << shift) - 1;
  const bool endsIncluded = m % 2 == 0;  // reading rounds a tie to the even mantissa
  std::uint64_t low = static_cast<std::uint64_t>(below >> shift) + ((below & mask) != 0 || !endsIncluded ? 1 : 0);
  std::uint64_t high = static_cast<std::uint64_t>(above >> shift) - ((above & mask) == 0 && !endsIncluded ? 1 : 0);
  const auto x = static_cast<std::uint64_t>(centre >> shift);
  const U128 fraction = centre & mask;
  // Most values need all their digits but one or two (the interval spans 10
  // to 100 units): those take two or three tests, the others go on in larger steps.
  int removed = 0;
  if (!DivideOnce<100>(low, high)) {
    removed = DivideOnce<10>(low, high) ? 1 : 0;
  } else if (!DivideOnce<10>(low, high)) {
    removed = 2;
  } else {
    removed = 3 + RemoveDigits<100000000>(low, high, 8);
    removed += RemoveDigits<10000>(low, high, 4);
    removed += RemoveDigits<100>(low, high, 2);
    removed += RemoveDigits<10>(low, high, 1);
  }
  // The multiple of 10^removed nearest the value.
  const std::uint64_t power = kPowersOfTenU64[removed];
  std::uint64_t digits = x / power;
  const std::uint64_t rest = x % power;
  int side = 0;  // the value's place past `digits`: below, at or above the half
  if (removed == 0) {
    const U128 half = U128{1} << (shift - 1);
    side = fraction < half ? -1 : fraction > half ? 1 : 0;
  } else {
    side = 2 * rest < power ? -1 : 2 * rest > power || fraction != 0 ? 1 : 0;
  }
  if (side > 0 || (side == 0 && digits % 2 == 1)) ++digits;
  digits = std::clamp(digits, low, high);

  return WriteSignificand(first, digits, removed - k);
}

}  // namespace

char* WriteShortest(char* first, double value, char decimalMark) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  char* sign = first;
  if (bits >> 63 != 0) *sign++ = '-';
  char* end = WriteShortestPositive(sign, bits & ~(std::uint64_t{1} << 63));
  if (end == nullptr) end = std::to_chars(first, first + kMaxNumberChars, value).ptr;
  if (decimalMark != '.') std::replace(first, end, '.', decimalMark);
  return end;
}

void AppendShortest(std::string& out, double value, char decimalMark) {
  AppendWith(out, [&](char* b) { return WriteShortest(b, value, decimalMark); });
}

char* WriteDecimal(char* first, bool negative, std::uint64_t digits, int exponent, char decimalMark) {
  if (digits == 0) {
    *first = '0';
    return first + 1;
  }
  while (digits % 10 == 0) {
    digits /= 10;
    ++exponent;
  }
  char* p = first;
  if (negative) *p++ = '-';
  char* end = WriteSignificand(p, digits, exponent, Notation::Readable);
  if (decimalMark != '.') std::replace(p, end, '.', decimalMark);
  return end;
}

namespace {

// The shortest digits that read back as `value` (std::to_chars' own), laid
// out by WriteDecimal.
template <typename Float>
char* WriteShortestDecimal(char* first, Float value, char decimalMark) {
  if (!std::isfinite(value)) return std::to_chars(first, first + kMaxNumberChars, value).ptr;
  char text[48];
  const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  std::uint64_t digits = 0;
  int count = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p == '.') continue;
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    ++count;
  }
  int exponent = 0;
  if (p + 1 < end && p[1] == '+') ++p;
  if (p < end) std::from_chars(p + 1, end, exponent);
  return WriteDecimal(first, negative, digits, exponent - (count - 1), decimalMark);
}

}  // namespace

namespace {

// x * 10^e: exact powers of ten up to 10^22, the C library's beyond.
double ScaledByPowerOfTen(double x, int e) {
  const int size = e < 0 ? -e : e;
  const double power = size <= 22 ? kExactPowersOfTen[size] : std::pow(10.0, size);
  return e < 0 ? x / power : x * power;
}

// floor(log10(x)) for a finite normal x > 0, or one less next to a power of ten.
int DecimalExponentAtMost(double x) {
  const auto biased = static_cast<int>(std::bit_cast<std::uint64_t>(x) >> 52);
  // x lies in [2^b, 2^(b+1)): its decimal exponent is floor(b log10 2) or one more.
  const int exponent = ((biased - 1023) * 78913) >> 18;
  return ScaledByPowerOfTen(x, -(exponent + 1)) >= 1.0 ? exponent + 1 : exponent;
}

}  // namespace

namespace {

// The shortest number within the tolerance of a value, with its magnitude
// `scaled` and the tolerance `slack` in units of 10^step, the finest power
// of ten that the interval [value - tolerance, value + tolerance] (2
// tolerance wide) always holds a multiple of: the multiples inside are the
// integers [low, high], and the fewest digits those of the coarsest power of
// ten that has a multiple there. nullptr when rounding left no multiple
// inside, or beyond 2^50 units (a tolerance within the double's own rounding).
char* WriteInUnits(char* first, bool negative, double scaled, double slack, int step, char decimalMark) {
  constexpr double kLargestUnits = 0x1p50;
  if (!(scaled + slack < kLargestUnits)) return nullptr;
  const double lowest = std::ceil(scaled - slack);
  if (lowest <= 0) return WriteDecimal(first, false, 0, 0, decimalMark);  // zero lies within
  auto low = static_cast<std::uint64_t>(lowest);
  auto high = static_cast<std::uint64_t>(std::floor(scaled + slack));
  if (low > high) return nullptr;
  const int removed = RemoveDigits<100000000>(low, high, 8) + RemoveDigits<10000>(low, high, 4) +
                      RemoveDigits<100>(low, high, 2) + RemoveDigits<10>(low, high, 1);
  const auto nearest = static_cast<std::uint64_t>(scaled / kExactPowersOfTen[removed] + 0.5);
  return WriteDecimal(first, negative, std::clamp(nearest, low, high), step + removed, decimalMark);
}

bool UsableTolerance(double tolerance) {
  return tolerance >= std::numeric_limits<double>::min() && std::isfinite(tolerance);
}

}  // namespace

char* WriteShortestWithin(char* first, double value, double tolerance, char decimalMark) {
  if (UsableTolerance(tolerance) && std::isfinite(value)) {
    const int coarsest = DecimalExponentAtMost(2 * tolerance);
    const double magnitude = std::fabs(value);
    for (int step = coarsest; step >= coarsest - 1; --step) {  // one finer if rounding left no multiple inside
      char* end = WriteInUnits(first, std::signbit(value), ScaledByPowerOfTen(magnitude, -step),
                               ScaledByPowerOfTen(tolerance, -step), step, decimalMark);
      if (end != nullptr) return end;
    }
  }
  return WriteShortestDecimal(first, value, decimalMark);
}

ShortestWithin::ShortestWithin(double tolerance, char decimalMark) : tolerance_(tolerance), decimalMark_(decimalMark) {
  if (!UsableTolerance(tolerance)) return;
  step_ = DecimalExponentAtMost(2 * tolerance);
  const int size = step_ < 0 ? -step_ : step_;
  power_ = size <= 22 ? kExactPowersOfTen[size] : std::pow(10.0, size);
  slack_ = ScaledByPowerOfTen(tolerance, -step_);
}

char* ShortestWithin::Put(char* first, double value) const {
  if (power_ != 0.0) {
    const double magnitude = std::fabs(value);
    // As ScaledByPowerOfTen scales, so that the text is WriteShortestWithin's.
    const double scaled = step_ > 0 ? magnitude / power_ : magnitude * power_;
    if (char* end = WriteInUnits(first, std::signbit(value), scaled, slack_, step_, decimalMark_)) return end;
  }
  return WriteShortestWithin(first, value, tolerance_, decimalMark_);
}

char* WriteShortestFloat(char* first, float value, char decimalMark) {
  return WriteShortestDecimal(first, value, decimalMark);
}

std::string ShortestWithinText(double value, double tolerance) {
  std::string s;
  AppendWith(s, [&](char* b) { return WriteShortestWithin(b, value, tolerance); });
  return s;
}

bool ParseNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  const char* first = text.data();
  if (*first == '+') ++first;  // from_chars takes no plus sign
  double parsed = 0.0;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

bool ParseCount(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  std::uint64_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

}  // namespace numtext
