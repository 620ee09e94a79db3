// The numbers along a plot's axes: "nice" tick steps (1, 2 or 5 times a
// power of ten), the divisions of a channel's own volts scale, engineering
// unit prefixes, and tick labels written exactly from whole numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plot {

// A step of mantissa * 10^exponent, mantissa 1, 2 or 5.
struct Step {
  int mantissa = 1;
  int exponent = 0;
  double Value() const;
};

// The smallest nice step that cuts `span` into at most `maxParts` parts; 1
// for a span that is no positive normal number.
Step NiceStep(double span, int maxParts);

// The ticks of [low, high]: every multiple k * step inside it.
struct Ticks {
  Step step;
  std::int64_t firstMultiple = 0;  // k of the first tick
  int count = 0;
  double At(int i) const { return static_cast<double>(firstMultiple + i) * step.Value(); }
};
Ticks TicksOf(double low, double high, int maxTicks);

// A channel's own scale over `divisions` equal divisions: the smallest nice
// step per division whose whole divisions hold [minimum, maximum], the
// spare divisions split below and above. A flat signal gets a scale that
// puts it in the middle.
struct DivisionScale {
  Step step;
  std::int64_t lowMultiple = 0;  // the bottom line is lowMultiple * step
  int divisions = 8;
  double Low() const { return static_cast<double>(lowMultiple) * step.Value(); }
  double High() const { return static_cast<double>(lowMultiple + divisions) * step.Value(); }
};
DivisionScale DivisionScaleOf(double minimum, double maximum, int divisions);

// An engineering prefix: "n", "µ" (UTF-8), "m", "", "k"... and its power of ten.
struct UnitPrefix {
  const char* symbol = "";
  int power = 0;  // a multiple of 3
};
// The prefix that puts `magnitude` into [1, 1000) (from pico to giga); none for 0.
UnitPrefix PrefixFor(double magnitude);

// The text of multiple * step in units of 10^power, exact: "2.5", "-0.015", "500".
std::string TickText(std::int64_t multiple, Step step, int power);

// "2.5 µs", "500 mV": a value with the prefix that suits it and its unit.
std::string QuantityText(std::int64_t multiple, Step step, const std::string& unit);

}  // namespace plot
