/*
 * Checks reference::AppendPrintf, which adds printf output to a string with exponents of two
 * digits padded to three, while fixed-point text, infinities and exponents already three digits
 * long stay as they are.
 */
#include "reference_text.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ReferenceText, WidensTwoDigitExponentsOnly) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {"%+8.6E", 1.5, "+1.500000E+000"},
      {"%+8.6E", -2.5e-7, "-2.500000E-007"},
      {"%+8.6E", 1e200, "+1.000000E+200"},
      {"%8.6E", 0.0, "0.000000E+000"},
      {"%14.11f", 0.5, " 0.50000000000"},
      {"%+8.6E", INFINITY, "    +INF"},
  };
  for (const Case& c : cases) {
    // The text already in out must survive.
    std::string out = "x,";
    reference::AppendPrintf(out, c.format, c.value);
    EXPECT_EQ(out, std::string("x,") + c.expected) << c.format;
  }
}

TEST(ReferenceText, WidensEveryExponentOfOneCall) {
  std::string out;
  reference::AppendPrintf(out, "%E,%E", 1.0, 1e-5);
  EXPECT_EQ(out, "1.000000E+000,1.000000E-005");
}
