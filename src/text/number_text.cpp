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

}  // namespace

char* WriteExp(char* first, double value, ExpFormat format) {
  if (!std::isfinite(value)) return WriteNonFinite(first, value, true, format.forceSign, format.width);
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

}  // namespace numtext
