#include "loggers/sample_time.h"

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "loggers/logger_file.h"
#include "text/number_text.h"

namespace {

// "000" to "999", four bytes apart.
constexpr std::array<char, 4000> MakeDigitTriples() {
  std::array<char, 4000> triples{};
  for (int n = 0; n < 1000; ++n) {
    triples[4 * n] = static_cast<char>('0' + n / 100);
    triples[4 * n + 1] = static_cast<char>('0' + n / 10 % 10);
    triples[4 * n + 2] = static_cast<char>('0' + n % 10);
  }
  return triples;
}
constexpr std::array<char, 4000> kDigitTriples = MakeDigitTriples();

// 10^0 to 10^22, each exact in double precision.
constexpr auto& kPowersOfTen = numtext::detail::kExactPowersOfTen;
constexpr int kLargestExactPower = static_cast<int>(std::size(kPowersOfTen)) - 1;

// The layout of a finite time text: "+d.ddddddE+ddd".
constexpr std::size_t kMantissaEnd = 9;
constexpr std::size_t kExponentChars = 5;

}  // namespace

char* SampleTimeWriter::PutDigits(char* at, std::uint32_t digits) const {
  const std::uint32_t rest = digits % 1000000;
  at[0] = '+';
  at[1] = static_cast<char>('0' + digits / 1000000);
  at[2] = '.';
  std::memcpy(at + 3, &kDigitTriples[4 * (rest / 1000)], 4);
  std::memcpy(at + 6, &kDigitTriples[4 * (rest % 1000)], 4);
  std::memcpy(at + kMantissaEnd, exponent_, kExponentChars);
  return at + kRowTimeChars;
}

char* SampleTimeWriter::WriteAndRescale(char* at, std::uint64_t index) {
  char* end = WriteRowTime(at, static_cast<double>(index) / rate_);
  factor_ = 0;
  // The quick path serves positive finite rates and times written in full.
  if (!(rate_ > 0) || !std::isfinite(rate_) || end - at != kRowTimeChars || at[0] != '+') return end;
  const int exponent = (at[11] - '0') * 100 + (at[12] - '0') * 10 + (at[13] - '0');
  const int scale = 6 - (at[10] == '-' ? -exponent : exponent);  // digits = time * 10^scale
  if (scale > kLargestExactPower || -scale > kLargestExactPower) return end;
  factor_ = scale >= 0 ? kPowersOfTen[static_cast<std::size_t>(scale)] / rate_
                       : 1.0 / (rate_ * kPowersOfTen[static_cast<std::size_t>(-scale)]);
  if (!std::isfinite(factor_)) factor_ = 0;
  std::memcpy(exponent_, at + kMantissaEnd, kExponentChars);
  return end;
}
