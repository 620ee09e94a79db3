// Number text: every number Tarnwick writes into an output file or a message
// is printed here, so that all platforms produce the same bytes.
//
// The formats are those of the C library's printf with one deliberate change:
// every E-format exponent has its sign and at least three digits
// (1.5 -> "1.500000E+000"). Values that are not finite print as the C library
// prints them with the same format ("inf", "-NAN", padded to the width).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
// "%x" of an unsigned number.
char* WriteHex(char* first, std::uint64_t value);

void AppendExp(std::string& out, double value, ExpFormat format);
void AppendFixed(std::string& out, double value, FixedFormat format);
void AppendInt(std::string& out, std::int64_t value, int width = 0, bool zeroPad = false);
void AppendHex(std::string& out, std::uint64_t value);

std::string ExpText(double value, ExpFormat format);
std::string FixedText(double value, FixedFormat format);
std::string IntText(std::int64_t value);

}  // namespace numtext

namespace numtext {

// The text of WriteExp for six decimals ("%+8.6E", "%8.6E"), made by a quick
// exact path for the values it can decide (nearly all finite values between
// about 1e-31 and 1e44) and by WriteExp for the rest and for other formats.
char* WriteExp6(char* first, double value, ExpFormat format);

}  // namespace numtext
