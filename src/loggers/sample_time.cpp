#include "loggers/sample_time.h"

#include <cmath>
#include <iterator>

#include "loggers/logger_file.h"
#include "text/number_text.h"

namespace {

// 10^0 to 10^22, each exact in double precision.
constexpr auto& kPowersOfTen = numtext::detail::kExactPowersOfTen;
constexpr int kLargestExactPower = static_cast<int>(std::size(kPowersOfTen)) - 1;

}  // namespace

char* SampleTimeWriter::WriteAndRescale(char* at, std::uint64_t index) {
  char* end = WriteRowTime(at, SampleIndexTime(index, rate_));
  factor_ = 0;
  // The quick path serves positive finite rates and times written in full.
  if (!(rate_ > 0) || !std::isfinite(rate_) || end - at != kRowTimeChars || at[0] != '+') return end;
  const int exponent = (at[11] - '0') * 100 + (at[12] - '0') * 10 + (at[13] - '0');
  const int scale = 6 - (at[10] == '-' ? -exponent : exponent);  // digits = time * 10^scale
  if (scale > kLargestExactPower || -scale > kLargestExactPower) return end;
  factor_ = scale >= 0 ? kPowersOfTen[static_cast<std::size_t>(scale)] / rate_
                       : 1.0 / (rate_ * kPowersOfTen[static_cast<std::size_t>(-scale)]);
  if (!std::isfinite(factor_)) factor_ = 0;
  text_.SetSignAndExponent(false, at[10] == '-' ? -exponent : exponent);
  return end;
}
