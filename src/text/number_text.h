// Number text: every number Tarnwick writes into an output file or a message
// is printed here, so that all platforms produce the same bytes.
//
// The formats are those of the C library's printf with one deliberate change:
// every E-format exponent has its sign and at least three digits
// (1.5 -> "1.500000E+000"). Values that are not finite print as the C library
// prints them with the same format ("inf", "-NAN", padded to the width).
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace numtext {

// Room that any single call below needs at the most: a fixed-point double of
// the largest magnitude with a precision up to 17 and a width up to 32.
inline constexpr std::size_t kMaxNumberChars = 360;

struct ExpFormat {
  int precision = 6;       // digits after the point
  int width = 0;           // minimum field width, padded with blanks on the left
  bool forceSign = false;  // '+' flag
};

struct FixedFormat {
  int precision = 6;
  int width = 0;
  bool zeroPad = false;    // '0' flag: pad with zeros after the sign
  bool forceSign = false;
};

// "%+8.6E" and "%8.6E" (and their l/L spellings).
inline constexpr ExpFormat kExpSigned{6, 8, true};
inline constexpr ExpFormat kExpPlain{6, 8, false};
// "%14.11Lf", "%12.9Lf", "%.1Lf".
inline constexpr FixedFormat kFixedTime{11, 14, false, false};
inline constexpr FixedFormat kFixedScale{9, 12, false, false};
inline constexpr FixedFormat kFixedOneDecimal{1, 0, false, false};

// Each Write* writes into [first, first + kMaxNumberChars) and returns the end.
char* WriteExp(char* first, double value, ExpFormat format);
char* WriteFixed(char* first, double value, FixedFormat format);
// "%d" with an optional width and zero padding ("%04d", "%02d").
char* WriteInt(char* first, std::int64_t value, int width = 0, bool zeroPad = false);

void AppendExp(std::string& out, double value, ExpFormat format);
void AppendFixed(std::string& out, double value, FixedFormat format);
void AppendInt(std::string& out, std::int64_t value, int width = 0, bool zeroPad = false);

std::string ExpText(double value, ExpFormat format);
std::string FixedText(double value, FixedFormat format);
std::string IntText(std::int64_t value);
// Lower-case hexadecimal digits, at least `width` of them ("1b" for 27).
void AppendHex(std::string& out, std::uint64_t value, int width = 0);

// A quantity in engineering notation with its unit, to four significant
// digits without trailing zeros: a prefix from y (1e-24) to Y (1e24) before
// the unit ("500 mV", "1 ns", "214.3 kS/s"), a power of ten that is a
// multiple of three beyond them ("179.8e+306 S/s", "1e-30 s"); "0 V",
// "inf s", "nan s". Micro is written "u", so that every console shows it.
std::string EngineeringText(double value, std::string_view unit);

// The shortest text that reads back as the same double ("0.5", "1e-06",
// "-2.5e+20"); infinities and NaN as "inf", "-inf" and "nan". With
// `decimalMark` ',' the point becomes a comma.
char* WriteShortest(char* first, double value, char decimalMark = '.');
void AppendShortest(std::string& out, double value, char decimalMark = '.');

// The number with the fewest significant digits within `tolerance` of
// `value` (of those, the nearest to it), in the notation people read in a
// table: fixed from 1e-4 up to 1e16, scientific beyond ("2.5e-07"), as
// Python prints a float. 0.0004999999999999996 within 1e-9 is "0.0005",
// -1e-19 is "0".
// For numbers a measurement knows only to some resolution (a sample's time
// to a fraction of its interval, a value to a fraction of its code's step).
// A tolerance of 0, or one within the double's own rounding, gives the
// shortest digits that read back as the same double.
char* WriteShortestWithin(char* first, double value, double tolerance, char decimalMark = '.');
std::string ShortestWithinText(double value, double tolerance);
// WriteShortestWithin for many numbers of one tolerance (a column's), its
// power of ten worked out once: the same texts.
class ShortestWithin {
 public:
  ShortestWithin(double tolerance, char decimalMark);
  char* Put(char* first, double value) const;

 private:
  double tolerance_;
  char decimalMark_;
  int step_ = 0;        // the power of ten of the units
  double power_ = 0;    // 10^|step|; 0 for a tolerance WriteShortestWithin does not use
  double slack_ = 0;    // the tolerance in units
};
// The shortest text that reads back as the same single-precision number
// ("1.0025" for the float 1.0025f), laid out as WriteShortestWithin's.
char* WriteShortestFloat(char* first, float value, char decimalMark = '.');
// The decimal digits * 10^exponent (negative: with a minus sign; zero is
// "0"), laid out as WriteShortestWithin's.
char* WriteDecimal(char* first, bool negative, std::uint64_t digits, int exponent, char decimalMark = '.');

// Reads a whole decimal number ("1e-3", "-0.25", " 2" is refused) as typed on
// a command line or in a dialog; false when `text` is not one.
bool ParseNumber(std::string_view text, double& value);
// Reads a whole non-negative integer; false when `text` is not one or does not
// fit.
bool ParseCount(std::string_view text, std::uint64_t& value);

// The time columns of the trace files print millions of numbers in one of two
// formats. These give the same text as WriteExp and WriteFixed with that
// format, working out the usual case in line.
char* WriteExpSigned(char* first, double value);  // kExpSigned, "%+8.6E"
char* WriteFixedTime(char* first, double value);  // kFixedTime, "%14.11f"

namespace detail {

// The powers of ten that a double holds exactly.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void WriteDigitPair(char* p, std::uint32_t value) { std::memcpy(p, kDigitPairs + 2 * value, 2); }

// The integer nearest to the exact product of a double and a power of ten, of
// which `scaled` (below 2^52) is the once-rounded value: the product differs
// from it by at most |product| * 2^-53, less than scaled * 2^-52. -1 when the
// product may lie so close to a half that this error could decide the
// rounding (exact ties included); the caller then takes the exact path.
inline std::int64_t NearestInteger(double scaled) {
  const auto whole = static_cast<std::int64_t>(scaled);         // the floor, as scaled >= 0
  const double fraction = scaled - static_cast<double>(whole);  // exact below 2^52
  if (std::fabs(fraction - 0.5) <= scaled * 0x1p-52) return -1;
  return whole + (fraction > 0.5 ? 1 : 0);
}

// The precision + 1 significant digits (precision 1 to 9) of a finite normal
// magnitude, rounded as printf rounds them, and its decimal exponent, from one
// multiplication or division by an exact power of ten; false when that cannot
// decide them (zero, subnormals, exponents beyond the exact powers, near-ties).
inline bool SignificantDigits(double magnitude, int precision, std::int64_t& digits, int& exponent) {
  constexpr int kLargestExactPower = 22;
  const auto biased = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52);
  if (biased == 0 || biased == 2047) return false;
  // magnitude lies in [2^b, 2^(b+1)): its decimal exponent is floor(b log10 2) or one more.
  exponent = ((biased - 1023) * 78913) >> 18;
  const double top = kExactPowersOfTen[precision + 1];
  double scaled = 0.0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int power = precision - exponent;
    if (power < -kLargestExactPower || power > kLargestExactPower) return false;
    scaled = power >= 0 ? magnitude * kExactPowersOfTen[power] : magnitude / kExactPowersOfTen[-power];
    if (scaled < top) break;
    ++exponent;
  }
  digits = NearestInteger(scaled);
  if (digits < 0) return false;
  if (digits >= static_cast<std::int64_t>(top)) {  // rounded up to the next power of ten
    digits /= 10;
    ++exponent;
  }
  return true;
}

}  // namespace detail

inline char* WriteExpSigned(char* first, double value) {
  std::int64_t digits = 0;
  int exponent = 0;
  if (!detail::SignificantDigits(std::fabs(value), 6, digits, exponent)) return WriteExp(first, value, kExpSigned);
  const auto d = static_cast<std::uint32_t>(digits);
  const std::uint32_t lead = d / 1000000;
  const std::uint32_t rest = d - lead * 1000000;
  char* p = first;
  p[0] = std::signbit(value) ? '-' : '+';
  p[1] = static_cast<char>('0' + lead);
  p[2] = '.';
  detail::WriteDigitPair(p + 3, rest / 10000);
  detail::WriteDigitPair(p + 5, rest / 100 % 100);
  detail::WriteDigitPair(p + 7, rest % 100);
  p[9] = 'E';
  p[10] = exponent < 0 ? '-' : '+';
  p[11] = '0';
  detail::WriteDigitPair(p + 12, static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent));
  return p + 14;
}

inline char* WriteFixedTime(char* first, double value) {
  // Numbers below 10^4 in size: eleven decimals and up to four whole digits.
  const double scaled = std::fabs(value) * 1e11;
  if (!(scaled < 1e15)) return WriteFixed(first, value, kFixedTime);
  const std::int64_t digits = detail::NearestInteger(scaled);
  if (digits < 0) return WriteFixed(first, value, kFixedTime);
  const auto whole = static_cast<std::uint32_t>(digits / 100000000000);
  const std::uint64_t fraction = static_cast<std::uint64_t>(digits) % 100000000000;
  const int wholeDigits = whole < 10 ? 1 : whole < 100 ? 2 : whole < 1000 ? 3 : 4;
  const bool negative = std::signbit(value);
  // " d.ddddddddddd" is 14 wide: blanks fill what sign and whole digits leave.
  char* p = first;
  for (int pad = 2 - wholeDigits - (negative ? 1 : 0); pad > 0; --pad) *p++ = ' ';
  if (negative) *p++ = '-';
  for (int i = wholeDigits - 1, w = static_cast<int>(whole); i >= 0; --i, w /= 10) p[i] = static_cast<char>('0' + w % 10);
  p += wholeDigits;
  *p++ = '.';
  const auto high = static_cast<std::uint32_t>(fraction / 1000000);  // five digits
  const auto low = static_cast<std::uint32_t>(fraction % 1000000);   // six digits
  p[0] = static_cast<char>('0' + high / 10000);
  detail::WriteDigitPair(p + 1, high / 100 % 100);
  detail::WriteDigitPair(p + 3, high % 100);
  detail::WriteDigitPair(p + 5, low / 10000);
  detail::WriteDigitPair(p + 7, low / 100 % 100);
  detail::WriteDigitPair(p + 9, low % 100);
  return p + 11;
}

}  // namespace numtext
