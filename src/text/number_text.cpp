#include "text/number_text.h"

#include <algorithm>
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

char* WriteShortest(char* first, double value, char decimalMark) {
  char* end = std::to_chars(first, first + kMaxNumberChars, value).ptr;
  if (decimalMark != '.') std::replace(first, end, '.', decimalMark);
  return end;
}

void AppendShortest(std::string& out, double value, char decimalMark) {
  AppendWith(out, [&](char* b) { return WriteShortest(b, value, decimalMark); });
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
