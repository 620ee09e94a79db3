/*
 * Starts the runs of numbers that the time columns print, and sets up a column for a given
 * interval. Each Restart turns a value into scaled decimal digits and has Start or Put write them,
 * or falls back to the general writers and marks that no run is open. Start packs the characters
 * into two words and keeps the leading ones with the base of the run.
 */
#include "text/time_column.h"

#include <cmath>

namespace numtext {

void ExpRunText::SetSignAndExponent(bool negative, int exponent) {
  negative_ = negative;
  const int size = exponent < 0 ? -exponent : exponent;
  // Bytes 3 to 7 hold "E+000"; the low three stay zero for the last three digits that Start ORs
  // in.
  tailExponent_ = std::uint64_t{'E'} << 24 | std::uint64_t(exponent < 0 ? '-' : '+') << 32 |
                  detail::ThreeDigitChars(static_cast<std::uint32_t>(size)) << 40;
  // The stored head carries the old sign, so the run must end here.
  runBase_ = detail::kNoRun;
}

char* ExpRunText::Start(char* p, std::uint32_t digits) {
  // With 1234567 and exponent 0, the run base is 1234000, the head "+1.234" and the tail
  // "567E+000".
  const std::uint32_t high = digits / 1000;  // the first four digits
  runBase_ = std::int64_t{high} * 1000;
  const std::uint32_t lead = high / 1000;
  head_ = std::uint64_t(negative_ ? '-' : '+') | std::uint64_t('0' + lead) << 8 | std::uint64_t{'.'} << 16 |
          detail::ThreeDigitChars(high - lead * 1000) << 24;
  tail_ = tailExponent_ | detail::ThreeDigitChars(digits - high * 1000);
  return detail::PutWords(p, head_, tail_);
}

char* ExpTimeColumn::Restart(char* p, double value) {
  std::int64_t digits = 0;
  int exponent = 0;
  // Exponents from -16 to 6 keep the index 6 - exponent within 0 to 22, the exact powers.
  if (!detail::SignificantDigits(std::fabs(value), 6, digits, exponent) || exponent > 6 || exponent < -16) {
    scale_ = 0.0;  // no run until a value that can start one
    return WriteExpSigned(p, value);
  }
  scale_ = detail::kExactPowersOfTen[6 - exponent];
  text_.SetSignAndExponent(std::signbit(value), exponent);
  return text_.Put(p, static_cast<std::uint32_t>(digits));
}

char* FixedTimeColumn::Restart(char* p, double value) {
  const double scaled = std::fabs(value) * 1e11;
  // The bound keeps the rounded digits below 10^12, so one whole digit suffices; NaN fails the
  // comparison too.
  const std::int64_t digits = scaled < 999999999999.5 ? detail::NearestInteger(scaled) : -1;
  if (digits < 0) {
    base4_ = base8_ = detail::kNoRun;
    return WriteFixedTime(p, value);
  }
  // Start reads the sign, so it is set first.
  negative_ = std::signbit(value);
  return Start(p, digits);
}

char* FixedTimeColumn::Start(char* p, std::int64_t digits) {
  const auto d = static_cast<std::uint64_t>(digits);
  const auto whole = static_cast<std::uint32_t>(d / 100000000000);
  const std::uint64_t decimals = d - std::uint64_t{whole} * 100000000000;
  const auto first3 = static_cast<std::uint32_t>(decimals / 100000000);
  const auto last8 = static_cast<std::uint32_t>(decimals - std::uint64_t{first3} * 100000000);
  // For 1.23456789012 the digits are 123456789012, last8 is 56789012 and the base 123400000000.
  base8_ = digits - last8;
  head_ = std::uint64_t(negative_ ? '-' : ' ') | std::uint64_t('0' + whole) << 8 | std::uint64_t{'.'} << 16 |
          detail::ThreeDigitChars(first3) << 24;
  return detail::PutWords(p, head_, Tail(digits, last8));
}

IntervalTimeColumn::IntervalTimeColumn(double interval, char decimalMark)
    : within_(std::fabs(interval) / 1000, decimalMark), decimalMark_(decimalMark) {
  const double size = std::fabs(interval);
  if (!std::isfinite(size) || size == 0.0) return;
  // k = size * 10^q from 1 to 500, for the q of one, two or three whole digits.
  const int leading = static_cast<int>(std::floor(std::log10(size)));
  // An interval of 2.5e-7 gives k = 2.5 at q = 7, then 25 at q = 8: scale 1e8, slack 0.025,
  // exponent -8.
  for (int q = -leading; q <= 2 - leading; ++q) {
    if (q < -22 || q > 22) continue;
    const double k = q >= 0 ? size * detail::kExactPowersOfTen[q] : size / detail::kExactPowersOfTen[-q];
    if (k >= 500) break;
    // The relative margin absorbs the rounding of an interval that binary cannot hold exactly.
    if (std::fabs(k - std::round(k)) <= k * 1e-9) {
      scale_ = q >= 0 ? detail::kExactPowersOfTen[q] : 1.0 / detail::kExactPowersOfTen[-q];
      slack_ = std::round(k) / 1000;
      exponent_ = -q;
      return;
    }
  }
}

}  // namespace numtext
