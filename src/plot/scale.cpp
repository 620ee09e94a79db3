#include "plot/scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text/number_text.h"

namespace plot {

namespace {

constexpr int kMantissas[] = {1, 2, 5};
// Keeps k * step from landing just beside a whole multiple through rounding
// (relative: a quotient of ten million is off by more than an ulp of one).
constexpr double kTolerance = 1e-9;

double PowerOfTen(int exponent) { return std::pow(10.0, exponent); }

// The next step up the 1-2-5 series.
Step NextStep(Step step) {
  if (step.mantissa == 5) return {1, step.exponent + 1};
  return {step.mantissa == 1 ? 2 : 5, step.exponent};
}

double Slack(double quotient) { return kTolerance * std::max(1.0, std::abs(quotient)); }

std::int64_t FloorMultiple(double value, double step) {
  const double quotient = value / step;
  return static_cast<std::int64_t>(std::floor(quotient + Slack(quotient)));
}
std::int64_t CeilMultiple(double value, double step) {
  const double quotient = value / step;
  return static_cast<std::int64_t>(std::ceil(quotient - Slack(quotient)));
}

}  // namespace

double Step::Value() const { return mantissa * PowerOfTen(exponent); }

Step NiceStep(double span, int maxParts) {
  // A span below the smallest normal double has no step whose power of ten
  // a double holds (its parts would round to 0): such a span is a point.
  if (!(span >= std::numeric_limits<double>::min()) || !std::isfinite(span)) return {1, 0};
  const double raw = span / std::max(maxParts, 1);
  Step step{1, static_cast<int>(std::floor(std::log10(raw)))};
  // log10 may land one decade off near powers of ten; walk to the answer.
  while (step.Value() > raw * (1 + kTolerance)) step = {1, step.exponent - 1};
  for (int mantissa : kMantissas) {
    if (mantissa * PowerOfTen(step.exponent) >= raw * (1 - kTolerance)) return {mantissa, step.exponent};
  }
  return {1, step.exponent + 1};
}

Ticks TicksOf(double low, double high, int maxTicks) {
  Ticks ticks;
  if (!(high > low)) return ticks;
  ticks.step = NiceStep(high - low, std::max(maxTicks - 1, 1));
  const double step = ticks.step.Value();
  ticks.firstMultiple = CeilMultiple(low, step);
  ticks.count = static_cast<int>(FloorMultiple(high, step) - ticks.firstMultiple + 1);
  return ticks;
}

DivisionScale DivisionScaleOf(double minimum, double maximum, int divisions) {
  DivisionScale scale;
  scale.divisions = std::max(divisions, 1);
  if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum > maximum) {
    minimum = 0;
    maximum = 1;
  }
  if (minimum == maximum) {
    // A flat signal: a step of about a tenth of its size (or 1 at zero), centred on it.
    const double size = minimum != 0 ? std::abs(minimum) : static_cast<double>(scale.divisions);
    scale.step = NiceStep(size, scale.divisions);
    const double step = scale.step.Value();
    scale.lowMultiple = static_cast<std::int64_t>(std::llround(minimum / step)) - scale.divisions / 2;
    return scale;
  }
  Step step = NiceStep(maximum - minimum, scale.divisions);
  for (;;) {
    const std::int64_t low = FloorMultiple(minimum, step.Value());
    const std::int64_t high = CeilMultiple(maximum, step.Value());
    if (high - low <= scale.divisions) {
      scale.step = step;
      scale.lowMultiple = low - (scale.divisions - (high - low)) / 2;
      return scale;
    }
    step = NextStep(step);
  }
}

UnitPrefix PrefixFor(double magnitude) {
  static constexpr UnitPrefix kPrefixes[] = {{"p", -12}, {"n", -9}, {"\xC2\xB5", -6}, {"m", -3},
                                             {"", 0},    {"k", 3},  {"M", 6},          {"G", 9}};
  magnitude = std::abs(magnitude);
  if (!(magnitude > 0) || !std::isfinite(magnitude)) return {};
  UnitPrefix chosen = kPrefixes[0];
  for (const UnitPrefix& prefix : kPrefixes) {
    if (magnitude >= PowerOfTen(prefix.power) * (1 - kTolerance)) chosen = prefix;
  }
  return chosen;
}

std::string TickText(std::int64_t multiple, Step step, int power) {
  std::int64_t digits = multiple * step.mantissa;
  int exponent = step.exponent - power;
  std::string text;
  if (digits == 0) return "0";
  if (digits < 0) {
    text += '-';
    digits = -digits;
  }
  while (exponent < 0 && digits % 10 == 0) {
    digits /= 10;
    ++exponent;
  }
  std::string body = numtext::IntText(digits);
  if (exponent >= 0) {
    body.append(static_cast<std::size_t>(exponent), '0');
  } else {
    const std::size_t decimals = static_cast<std::size_t>(-exponent);
    if (body.size() <= decimals) body.insert(0, decimals - body.size() + 1, '0');
    body.insert(body.size() - decimals, 1, '.');
  }
  return text + body;
}

std::string QuantityText(std::int64_t multiple, Step step, const std::string& unit) {
  const UnitPrefix prefix = PrefixFor(static_cast<double>(multiple) * step.Value());
  std::string text = TickText(multiple, step, prefix.power);
  text += ' ';
  text += prefix.symbol;
  text += unit;
  return text;
}

}  // namespace plot
