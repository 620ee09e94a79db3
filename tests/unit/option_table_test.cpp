/*
 * Checks the option table through what is built on it: resolving name and value pairs into export
 * settings, the help text of single options, and the number text that times are written and read
 * with. A set of values goes into ResolveSettings, which either fills the settings and returns
 * true, or returns false with a message in error. Options are named without dashes on the way in,
 * and the wording argument decides how a refusal spells them. The tests share no state, but one
 * resolves several sets into the same settings object on purpose.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "options/export_settings.h"
#include "options/option_table.h"
#include "text/number_text.h"

using options::OptionValues;
using options::OptionWording;
using options::OutputFormat;

TEST(OptionTable, NamesAreUniqueAndDefaultsAccepted) {
  std::set<std::string_view> names;
  for (const options::OptionSpec& tableEntry : options::OptionTable()) {
    // insert reports false for a name already in the set, which is how a duplicate shows. EXPECT
    // lets the loop go on, so one run lists each bad entry.
    EXPECT_TRUE(names.insert(tableEntry.name).second) << tableEntry.name;
    // A default has to pass the same check as a value the user gives, and that includes the empty
    // defaults of options such as from and to.
    EXPECT_TRUE(options::IsAcceptedValue(tableEntry, tableEntry.defaultValue)) << tableEntry.name;
    EXPECT_FALSE(tableEntry.help.empty()) << tableEntry.name;
    EXPECT_FALSE(tableEntry.label.empty()) << tableEntry.name;
  }
  options::ExportSettings settings;
  std::string error;
  // Defaults that pass one by one could still contradict each other, so the empty set is resolved
  // as well. ASSERT stops here on a refusal, as the settings read next would mean nothing.
  ASSERT_TRUE(options::ResolveSettings({}, settings, error)) << error;
  EXPECT_EQ(settings.format, OutputFormat::Classic);
}

struct ResolveCase {
  // Keyed by the bare option name; the dashes, labels or keywords of a message come from the
  // wording alone.
  OptionValues values;
  bool accepted;
  std::string errorPart;  // a part of the message when refused
  // Last and with a default, so that a row which leaves it out is checked in the words of the
  // command line.
  OptionWording wording = OptionWording::CommandLine;
};

// What each option applies to, what it needs and what it contradicts, as the
// table says; "given" is a value other than the default, so a set that names
// every option at its default (as the dialog stores them) is accepted. A
// refusal names the option as the user sets it: a flag, a control of the
// dialog, a keyword of Python.
TEST(OptionTable, ResolvesOrRefusesWithTheOptionsName) {
  // A value left out counts at its default, and that can be the reason for a refusal: csv with
  // decimal "," alone keeps the delimiter at ",", so both marks would be the same character, while
  // ";" or "tab" resolves it. Likewise from 2 and to 1 are each good times and are refused only as
  // a pair.
  const ResolveCase cases[] = {
      // Values.
      {{{"format", "csv"}, {"delimiter", ";"}, {"decimal", ","}}, true, ""},
      {{{"format", "csv"}, {"delimiter", "tab"}, {"decimal", ","}}, true, ""},
      {{{"format", "csv"}, {"decimal", ","}}, false, "--decimal , needs another delimiter"},
      {{{"format", "xlsx"}}, false, "--format"},
      {{{"format", "npz"}, {"from", "1e-3"}, {"to", "+2"}}, true, ""},
      {{{"format", "csv"}, {"from", "2"}, {"to", "1"}}, false, "--from"},
      {{{"format", "csv"}, {"from", "1,5"}}, false, "--from"},
      {{{"format", "csv"}, {"to", "nan"}}, false, "--to"},
      {{{"max-rows", "0"}}, false, "--max-rows"},
      {{{"format", "csv"}, {"max-rows", "-5"}}, false, "--max-rows"},
      {{{"format", "csv"}, {"max-rows", "12x"}}, false, "--max-rows"},
      {{{"excel", "yes"}}, false, "--excel"},
      {{{"colour", "red"}}, false, "--colour"},
      // Classic files take none of the new formats' options...
      {{{"channels", "CH1"}}, false, "--channels does not apply to --format classic"},
      {{{"from", "0"}}, false, "--from does not apply to --format classic"},
      {{{"to", "1"}}, false, "--to does not apply to --format classic"},
      {{{"max-rows", "10"}}, false, "--max-rows does not apply to --format classic"},
      {{{"delimiter", ";"}}, false, "--delimiter does not apply to --format classic"},
      {{{"overwrite", "1"}}, false, "--overwrite does not apply to --format classic"},
      // ...but their picture does take the selection, and a picture is replaced.
      {{{"plot", "png"}, {"channels", "CH1"}, {"from", "0"}, {"to", "1"}, {"overwrite", "1"}}, true, ""},
      {{{"plot", "png"}, {"delimiter", ";"}}, false, "--delimiter does not apply to --format classic"},
      // csv alone takes the csv options.
      {{{"format", "npz"}, {"max-rows", "10"}}, false, "--max-rows does not apply to --format npz"},
      {{{"format", "wav"}, {"excel", "1"}}, false, "--excel does not apply to --format wav"},
      {{{"format", "mat"}, {"decimal", ","}, {"delimiter", ";"}}, false, "--delimiter does not apply to --format mat"},
      {{{"format", "npz"}, {"channels", "CH1"}, {"overwrite", "1"}, {"to", "1"}}, true, ""},
      {{{"format", "csv"}, {"max-rows", "10"}, {"excel", "1"}}, false,
       "--excel and --max-rows contradict each other"},
      // The compression applies to parquet and hdf5, with the new formats' options.
      {{{"format", "hdf5"}, {"compression", "gzip"}, {"channels", "CH1"}, {"from", "0"}, {"overwrite", "1"}}, true, ""},
      {{{"format", "npz"}, {"compression", "gzip"}}, false, "--compression does not apply to --format npz"},
      {{{"format", "hdf5"}, {"compression", "zip"}}, false, "--compression does not take \"zip\""},
      {{{"format", "hdf5"}, {"delimiter", ";"}}, false, "--delimiter does not apply to --format hdf5"},
      // What needs a picture.
      {{{"format", "none"}}, false, "--format none needs --plot"},
      {{{"format", "none"}, {"plot", "svg"}, {"channels", "CH1"}}, true, ""},
      {{{"plot-size", "800x600"}}, false, "--plot-size needs --plot"},
      {{{"format", "parquet"}, {"compression", "gzip"}, {"channels", "CH1"}}, true, ""},
      {{{"format", "csv"}, {"compression", "gzip"}}, false, "--compression does not apply to --format csv"},
      {{{"plot", "png"}, {"plot-size", "800x600"}}, true, ""},
      // Every option at its default is nothing given.
      {{{"format", "classic"}, {"delimiter", ","}, {"decimal", "."}, {"channels", ""}, {"from", ""}, {"to", ""},
        {"max-rows", ""}, {"excel", "0"}, {"overwrite", "0"}, {"plot", "none"}, {"plot-size", "1200x800"},
        {"recurse", "0"}, {"jobs", "1"}, {"compression", "none"}},
       true, ""},
      {{{"recurse", "1"}, {"jobs", "4"}}, true, ""},
      // The same refusals in the words of the dialog and of Python.
      {{{"channels", "CH1"}}, false, "Channels does not apply to Format classic", OptionWording::Dialog},
      {{{"format", "none"}}, false, "Format none needs Picture: set Picture in Options", OptionWording::Dialog},
      {{{"format", "csv"}, {"max-rows", "5"}, {"excel", "1"}}, false,
       "Parts that fit Excel and Rows per file contradict each other", OptionWording::Dialog},
      {{{"format", "csv"}, {"decimal", ","}}, false,
       "Decimal mark , needs another delimiter than the comma: set Delimiter to ; or tab", OptionWording::Dialog},
      {{{"format", "csv"}, {"from", "soon"}}, false, "From (s) takes a time in seconds", OptionWording::Dialog},
      {{{"format", "npz"}, {"max-rows", "5"}}, false, "max_rows= does not apply to format=\"npz\"",
       OptionWording::Python},
      {{{"format", "csv"}, {"from", "2"}, {"to", "1"}}, false, "from_= must not come after to=", OptionWording::Python},
  };
  for (const ResolveCase& c : cases) {
    // Fresh for each case, so that no message or setting of an earlier case can satisfy a later
    // one.
    options::ExportSettings settings;
    std::string error;
    EXPECT_EQ(options::ResolveSettings(c.values, settings, error, c.wording), c.accepted) << error;
    if (!c.accepted) {
      // Only a part has to match: "--format" just asks that the option is named, a longer part
      // pins the sentence as well.
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
  }
}

TEST(OptionTable, HelpSaysWhatAnOptionAppliesTo) {
  // Compared whole, because max-rows has an empty default: the brackets must then hold the format
  // alone, with no "default:" after it.
  EXPECT_EQ(options::HelpWithDefault(*options::FindOption("max-rows")),
            "Split each csv file into parts of at most N data rows (csv only)");
  EXPECT_NE(options::HelpWithDefault(*options::FindOption("channels")).find("not classic"), std::string::npos);
  // With both a restriction and a default, the two share one pair of brackets, the formats first
  // and a semicolon between them.
  EXPECT_NE(options::HelpWithDefault(*options::FindOption("compression")).find("(parquet and hdf5 only; default: none)"),
            std::string::npos);
  EXPECT_NE(options::HelpWithDefault(*options::FindOption("plot-size")).find("needs --plot; default: 1200x800"),
            std::string::npos);
  EXPECT_NE(options::HelpWithDefault(*options::FindOption("format")).find("none needs --plot"), std::string::npos);
}

TEST(OptionTable, ResolvedValues) {
  options::ExportSettings settings;
  std::string error;
  // The word "tab" has to arrive as the character itself, and -0.5 has an exact binary form, so
  // the test below can compare it with plain equality.
  ASSERT_TRUE(options::ResolveSettings({{"format", "csv"}, {"delimiter", "tab"}, {"from", "-0.5"}, {"excel", "1"}},
                                       settings, error));
  EXPECT_EQ(settings.format, OutputFormat::Csv);
  EXPECT_EQ(settings.delimiter, '\t');
  EXPECT_EQ(settings.from, -0.5);
  // An end that is not given stays an empty optional; 0 could not stand for it, being a valid
  // time.
  EXPECT_FALSE(settings.to.has_value());
  // The excel flag has no check of its own here: it shows as the row limit it sets.
  EXPECT_EQ(settings.maxRows, options::kExcelMaxRows);
  EXPECT_FALSE(settings.overwrite);
  EXPECT_FALSE(settings.Picture());
  // Resolved into the settings of the call before, so the checks that follow also prove that
  // nothing of the csv set is left over.
  ASSERT_TRUE(options::ResolveSettings(
      {{"format", "none"}, {"overwrite", "1"}, {"plot", "svg"}, {"plot-size", "640x480"}}, settings, error));
  // Was kExcelMaxRows after the first call and has to fall back to 0 when neither excel nor
  // max-rows is given. A user cannot give that 0, since max-rows refuses it.
  EXPECT_EQ(settings.maxRows, 0u);
  EXPECT_TRUE(settings.overwrite);
  EXPECT_EQ(settings.plot, "svg");
  EXPECT_EQ(settings.plotSize, "640x480");
  EXPECT_EQ(options::FormatName(OutputFormat::Wav), "wav");
  EXPECT_EQ(settings.compression, options::Compression::None);
  ASSERT_TRUE(options::ResolveSettings({{"format", "hdf5"}, {"compression", "gzip"}}, settings, error));
  EXPECT_EQ(settings.format, OutputFormat::Hdf5);
  EXPECT_EQ(settings.compression, options::Compression::Gzip);
}

TEST(NumberText, ShortestTextReadsBackAsTheSameDouble) {
  // Chosen for the edges: both zeros, fractions without a finite binary form, the smallest
  // subnormal and the largest finite double.
  const double values[] = {0.0, -0.0, 0.1, 1.0 / 3.0, -2.5e20, 5e-324, 1.7976931348623157e308, 123456789.0, 1e-6};
  for (const double value : values) {
    // AppendShortest adds to a string it is given, so a lambda called on the spot builds the text
    // and lets it be const.
    const std::string text = [&] {
      std::string s;
      numtext::AppendShortest(s, value);
      return s;
    }();
    // Starts at a number that is not among the values, so a parse that returns true without
    // storing a result fails the comparison.
    double back = 1.0;
    ASSERT_TRUE(numtext::ParseNumber(text, back)) << text;
    // -0.0 == 0.0 holds, so the equality check below would not notice a lost minus sign on zero.
    EXPECT_EQ(std::signbit(back), std::signbit(value)) << text;
    EXPECT_EQ(back, value) << text;
  }
  std::string comma;
  // The third argument takes the place of the decimal point; the sign and the leading zero stay as
  // they are.
  numtext::AppendShortest(comma, -0.25, ',');
  EXPECT_EQ(comma, "-0,25");
}
