#include <gtest/gtest.h>

#include <set>
#include <string>

#include "options/export_settings.h"
#include "options/option_table.h"
#include "text/number_text.h"

using options::OptionValues;
using options::OutputFormat;

TEST(OptionTable, NamesAreUniqueAndDefaultsAccepted) {
  std::set<std::string_view> names;
  for (const options::OptionSpec& tableEntry : options::OptionTable()) {
    EXPECT_TRUE(names.insert(tableEntry.name).second) << tableEntry.name;
    EXPECT_TRUE(options::IsAcceptedValue(tableEntry, tableEntry.defaultValue)) << tableEntry.name;
    EXPECT_FALSE(tableEntry.help.empty()) << tableEntry.name;
    EXPECT_FALSE(tableEntry.label.empty()) << tableEntry.name;
  }
  options::ExportSettings settings;
  std::string error;
  ASSERT_TRUE(options::ResolveSettings({}, settings, error)) << error;
  EXPECT_EQ(settings.format, OutputFormat::Classic);
}

struct ResolveCase {
  OptionValues values;
  bool accepted;
  std::string errorPart;  // a part of the message when refused
};

TEST(OptionTable, ResolvesOrRefusesWithTheOptionsName) {
  const ResolveCase cases[] = {
      {{{"format", "csv"}, {"delimiter", ";"}, {"decimal", ","}}, true, ""},
      {{{"format", "csv"}, {"delimiter", "tab"}, {"decimal", ","}}, true, ""},
      {{{"decimal", ","}}, false, "--decimal , needs another delimiter"},
      {{{"format", "xlsx"}}, false, "--format"},
      {{{"from", "1e-3"}, {"to", "+2"}}, true, ""},
      {{{"from", "2"}, {"to", "1"}}, false, "--from"},
      {{{"from", "1,5"}}, false, "--from"},
      {{{"to", "nan"}}, false, "--to"},
      {{{"max-rows", "0"}}, false, "--max-rows"},
      {{{"max-rows", "-5"}}, false, "--max-rows"},
      {{{"max-rows", "12x"}}, false, "--max-rows"},
      {{{"excel", "yes"}}, false, "--excel"},
      {{{"colour", "red"}}, false, "--colour"},
  };
  for (const ResolveCase& c : cases) {
    options::ExportSettings settings;
    std::string error;
    EXPECT_EQ(options::ResolveSettings(c.values, settings, error), c.accepted) << error;
    if (!c.accepted) {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
  }
}

TEST(OptionTable, ResolvedValues) {
  options::ExportSettings settings;
  std::string error;
  ASSERT_TRUE(options::ResolveSettings({{"format", "npz"}, {"delimiter", "tab"}, {"from", "-0.5"}, {"excel", "1"}},
                                       settings, error));
  EXPECT_EQ(settings.format, OutputFormat::Npz);
  EXPECT_EQ(settings.delimiter, '\t');
  EXPECT_EQ(settings.from, -0.5);
  EXPECT_FALSE(settings.to.has_value());
  EXPECT_EQ(settings.maxRows, options::kExcelMaxRows);
  EXPECT_FALSE(settings.overwrite);
  ASSERT_TRUE(options::ResolveSettings({{"max-rows", "1000"}, {"excel", "1"}, {"overwrite", "1"}}, settings, error));
  EXPECT_EQ(settings.maxRows, 1000u);  // the smaller split wins
  EXPECT_TRUE(settings.overwrite);
  EXPECT_EQ(options::FormatName(OutputFormat::Wav), "wav");
}

TEST(NumberText, ShortestTextReadsBackAsTheSameDouble) {
  const double values[] = {0.0, -0.0, 0.1, 1.0 / 3.0, -2.5e20, 5e-324, 1.7976931348623157e308, 123456789.0, 1e-6};
  for (const double value : values) {
    const std::string text = [&] {
      std::string s;
      numtext::AppendShortest(s, value);
      return s;
    }();
    double back = 1.0;
    ASSERT_TRUE(numtext::ParseNumber(text, back)) << text;
    EXPECT_EQ(std::signbit(back), std::signbit(value)) << text;
    EXPECT_EQ(back, value) << text;
  }
  std::string comma;
  numtext::AppendShortest(comma, -0.25, ',');
  EXPECT_EQ(comma, "-0,25");
}
