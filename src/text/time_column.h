// The time columns of the files: a trace file's (ExpTimeColumn,
// FixedTimeColumn) and the tidy csv's (IntervalTimeColumn).
//
// The time column of a trace file: the times of consecutive rows, each
// printed exactly as WriteExpSigned ("%+8.6E") or WriteFixedTime ("%14.11f")
// prints it, made faster by what neighbouring rows share. (The sample log's
// times, computed otherwise, share the E-format's text of a run.)
//
// A row's time differs from the one before it in its last digits only. A
// column keeps the text of the current run of rows (same sign, same decimal
// exponent or one whole digit, same leading digits) in two words and, for
// each row, works out the row's digits in double arithmetic with the run's
// power of ten; when only the last three (E-format) or the last four or
// eight (fixed) digits changed, it puts them into the second word. A change
// of the leading digits makes the words again from the row's digits.
// Everything else (a new sign or exponent, a
// rounding the quick arithmetic cannot decide, a number outside the usual
// sizes) goes through WriteExpSigned or WriteFixedTime.
//
// Each row's text is stored as two 8-byte words at p and p + 6: the caller's
// buffer has room for numtext::kMaxNumberChars there. A word's first
// character is its lowest byte, as on every machine Tarnwick is built for.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "text/number_text.h"

namespace numtext {

static_assert(std::endian::native == std::endian::little, "the time columns build text in little-endian words");

namespace detail {

// n < 1000 as three characters, the first in the lowest byte.
inline std::uint64_t ThreeDigitChars(std::uint32_t n) {
  const std::uint32_t hundreds = n * 41 >> 12;  // n / 100 for n < 1000
  std::uint16_t pair;
  std::memcpy(&pair, kDigitPairs + 2 * (n - hundreds * 100), 2);
  return ('0' + hundreds) | std::uint64_t{pair} << 8;
}

// n < 10000 as four characters, the first in the lowest byte.
inline std::uint64_t FourDigitChars(std::uint32_t n) {
  const std::uint32_t hundreds = n * 5243 >> 19;  // n / 100 for n < 10000
  std::uint16_t high;
  std::uint16_t low;
  std::memcpy(&high, kDigitPairs + 2 * hundreds, 2);
  std::memcpy(&low, kDigitPairs + 2 * (n - hundreds * 100), 2);
  return high | std::uint64_t{low} << 16;
}

inline char* PutWords(char* p, std::uint64_t head, std::uint64_t tail) {
  std::memcpy(p, &head, 8);
  std::memcpy(p + 6, &tail, 8);
  return p + 14;
}

// The run base of a column without a run: no row's digits lie within 10^4 of it.
inline constexpr std::int64_t kNoRun = INT64_MIN / 2;

}  // namespace detail

// The text of "%+8.6E" numbers of one sign and decimal exponent from their
// seven digits, for runs of numbers that share the first four: "sd.ddd" in
// one word, then the last three digits and "E+ddd" in the second.
class ExpRunText {
 public:
  void SetSignAndExponent(bool negative, int exponent);
  bool Negative() const { return negative_; }
  // `digits` from 10^6 to 10^7 - 1.
  char* Put(char* p, std::uint32_t digits) {
    const auto low = static_cast<std::uint64_t>(std::int64_t{digits} - runBase_);
    if (low >= 1000) return Start(p, digits);
    tail_ = tailExponent_ | detail::ThreeDigitChars(static_cast<std::uint32_t>(low));
    return detail::PutWords(p, head_, tail_);
  }
  // The text of the last Put once more.
  char* PutAgain(char* p) const { return detail::PutWords(p, head_, tail_); }

 private:
  char* Start(char* p, std::uint32_t digits);

  bool negative_ = false;
  std::int64_t runBase_ = detail::kNoRun;  // the digits of the run with the last three zero
  std::uint64_t head_ = 0;                 // sign, first digit, point, three digits
  std::uint64_t tailExponent_ = 0;         // "...E+ddd" with the last three digits zero
  std::uint64_t tail_ = 0;                 // the last three digits and the exponent of the last Put
};

// "%+8.6E" of the rows' times.
class ExpTimeColumn {
 public:
  char* Put(char* p, double value) {
    const double scaled = std::fabs(value) * scale_;
    if (scaled >= 1e6 && scaled < 9999999.5 && std::signbit(value) == text_.Negative()) {
      const std::int64_t digits = detail::NearestInteger(scaled);
      if (digits >= 0) return text_.Put(p, static_cast<std::uint32_t>(digits));
    }
    return Restart(p, value);
  }
  // The text of `value`, which the last Put was given: a time that two
  // channels share is worked out once. Every Put leaves a run unless its
  // value could start none.
  char* PutAgain(char* p, double value) const { return scale_ != 0.0 ? text_.PutAgain(p) : WriteExpSigned(p, value); }

 private:
  // A new run from a value the quick arithmetic may not decide: its exponent
  // and sign set the run when their power of ten is exact and multiplies.
  char* Restart(char* p, double value);

  double scale_ = 0.0;  // 10^(6 - exponent) of the run; 0 without one
  ExpRunText text_;
};

// "%14.11f" of times with one whole digit: " d.ddddddddddd" or
// "-d.ddddddddddd"; the second word holds the last eight decimals, of which
// the last four change at nearly every row when the rows are close together,
// all eight when they are further apart.
class FixedTimeColumn {
 public:
  char* Put(char* p, double value) {
    const double scaled = std::fabs(value) * 1e11;
    if (scaled < 999999999999.5 && std::signbit(value) == negative_) {
      const std::int64_t digits = detail::NearestInteger(scaled);
      if (digits >= 0) {
        const auto last4 = static_cast<std::uint64_t>(digits - base4_);
        if (last4 < 10000) return detail::PutWords(p, head_, middle4_ | detail::FourDigitChars(static_cast<std::uint32_t>(last4)) << 32);
        const auto last8 = static_cast<std::uint64_t>(digits - base8_);
        if (last8 < 100000000) return detail::PutWords(p, head_, Tail(digits, static_cast<std::uint32_t>(last8)));
        return Start(p, digits);
      }
    }
    return Restart(p, value);
  }

 private:
  char* Restart(char* p, double value);
  // A run of the current sign from `digits` (below 10^12: one whole digit).
  char* Start(char* p, std::int64_t digits);
  // The last eight decimals' word, and the run of its last four.
  std::uint64_t Tail(std::int64_t digits, std::uint32_t last8) {
    const std::uint32_t middle = last8 / 10000;
    const std::uint32_t last4 = last8 - middle * 10000;
    base4_ = digits - last4;
    middle4_ = detail::FourDigitChars(middle);
    return middle4_ | detail::FourDigitChars(last4) << 32;
  }

  bool negative_ = false;
  std::int64_t base8_ = detail::kNoRun;  // the digits of the run with the last eight zero
  std::int64_t base4_ = detail::kNoRun;  // the same with the last four zero
  std::uint64_t head_ = 0;               // sign or blank, whole digit, point, three decimals
  std::uint64_t middle4_ = 0;            // decimals four to seven
};

// The tidy csv's time column: each time as WriteShortestWithin writes it
// within a thousandth of the sample interval. When the interval is a whole
// number k below 500 of a power of ten 10^-q (1e-6, 2.5e-7, 0.5), a time
// within that tolerance of a multiple of 10^-q is written as that multiple
// straight from its integer: every other number so near has more digits
// (the next multiples of 10^-q and coarser powers lie at least 10^-q away,
// more than twice the tolerance). Other times, and every time of another
// interval, take WriteShortestWithin.
class IntervalTimeColumn {
 public:
  IntervalTimeColumn(double interval, char decimalMark);
  char* Put(char* p, double value) const {
    if (scale_ != 0.0) {
      const double scaled = std::fabs(value) * scale_;
      if (scaled < 0x1p50) {
        const auto units = static_cast<std::uint64_t>(scaled + 0.5);
        if (std::fabs(scaled - static_cast<double>(units)) <= slack_) {
          return WriteDecimal(p, std::signbit(value) && units != 0, units, exponent_, decimalMark_);
        }
      }
    }
    return within_.Put(p, value);
  }

 private:
  ShortestWithin within_;  // within a thousandth of the interval
  double scale_ = 0;      // 10^q; 0 when the interval is no such multiple
  double slack_ = 0;      // the tolerance in units of 10^-q
  int exponent_ = 0;      // -q
  char decimalMark_ = '.';
};

}  // namespace numtext
