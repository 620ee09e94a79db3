#include "waveform/cell_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

std::string Text(const CellText& cell) { return std::string(cell.text, cell.length); }

struct Scale {
  double voltsPerDivision;
  double codesPerDivision;
  double offsetVolts;
};

// Ordinary scales, and ones whose voltages are infinite or not a number.
const Scale kScales[] = {
    {0.5, 6400, 0.25},
    {2.0, 25, -1.5},
    {1.0, 0.0, 0.0},
    {std::numeric_limits<double>::quiet_NaN(), 25, 0.0},
};

// Every kind of table gives each code the cell a complete table holds, also
// when a short channel meets more codes than its rows promised (the sized
// table then makes the extra ones each time).
TEST(VoltageCells, EveryKindOfTableGivesTheCompleteTablesCells) {
  for (const Scale& s : kScales) {
    VoltageCells complete(2, s.voltsPerDivision, s.codesPerDivision, s.offsetVolts, CellTable::Complete);
    for (const std::int64_t rows : {0, 1, 100, 8191}) {
      VoltageCells sized(2, s.voltsPerDivision, s.codesPerDivision, s.offsetVolts, CellTable::Sized, rows);
      VoltageCells lazy(2, s.voltsPerDivision, s.codesPerDivision, s.offsetVolts, CellTable::Lazy);
      // Codes spread over the whole range, each asked for twice.
      for (int pass = 0; pass < 2; ++pass) {
        for (unsigned i = 0; i < 20000; ++i) {
          const unsigned code = (i * 40503u) & 0xFFFF;
          const std::string expected = Text(complete[code]);
          ASSERT_EQ(Text(sized[code]), expected) << "code " << code << ", rows " << rows;
          ASSERT_EQ(Text(lazy[code]), expected) << "code " << code;
        }
      }
    }
  }
}

TEST(VoltageCells, TheTableFollowsTheRows) {
  EXPECT_EQ(VoltageCells::TableFor(1, 0), CellTable::Complete);
  EXPECT_EQ(VoltageCells::TableFor(1, 100), CellTable::Complete);
  EXPECT_EQ(VoltageCells::TableFor(2, -5), CellTable::Sized);
  EXPECT_EQ(VoltageCells::TableFor(2, 100), CellTable::Sized);
  EXPECT_EQ(VoltageCells::TableFor(2, VoltageCells::kSizedTableRows - 1), CellTable::Sized);
  EXPECT_EQ(VoltageCells::TableFor(2, VoltageCells::kSizedTableRows), CellTable::Lazy);
  EXPECT_EQ(VoltageCells::TableFor(2, 65535), CellTable::Lazy);
  EXPECT_EQ(VoltageCells::TableFor(2, 65536), CellTable::Complete);
}

}  // namespace
