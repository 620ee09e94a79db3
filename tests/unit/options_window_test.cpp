// The Options window's template and check, and the options store, without a
// toolkit: what both dialogs build their Options window and keep their
// choices with.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "app/options_store.h"
#include "app/options_window_logic.h"

namespace {

using options::OptionValues;
using Key = std::pair<std::string, std::string>;

// A settings store in memory; Flush fails when told to.
class MemoryStore : public dialog::SettingsStore {
 public:
  // Keyed by group and key together, so the same key in two groups makes two entries. Public, so
  // that a test can count what is really stored.
  std::map<Key, std::string> entries;
  bool flushFails = false;
  // Counts failed flushes too, as it goes up before the result is chosen.
  int flushes = 0;

  std::optional<std::string> Read(std::string_view group, std::string_view key) const override {
    const auto found = entries.find({std::string(group), std::string(key)});
    // A missing entry gives nullopt, which a caller can tell from an entry that holds an empty
    // string.
    if (found == entries.end()) return std::nullopt;
    return found->second;
  }
  void Write(std::string_view group, std::string_view key, std::string_view value) override {
    entries[{std::string(group), std::string(key)}] = std::string(value);
  }
  void Remove(std::string_view group, std::string_view key) override {
    // Erasing a key that is not there does nothing, so removing an option that was never stored is
    // no error.
    entries.erase({std::string(group), std::string(key)});
  }
  bool Flush() override {
    ++flushes;
    // A failed flush takes nothing back: what was written or removed before it stays so in
    // entries.
    return !flushFails;
  }
};

// Turns each char into one UTF-16 unit, which is right for ASCII only; the labels and messages
// compared through it have to be plain ASCII. Text beyond that needs dialog::Utf16FromUtf8.
std::u16string Wide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

bool Overlap(const dialog::ControlTemplate& a, const dialog::ControlTemplate& b) {
  // All comparisons are strict, so controls that merely touch do not overlap: with a at x 0 and
  // width 10 and b at x 10, the first test is 10 < 10 for b and fails.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(OptionsWindow, OneRowPerOptionOfTheDialogsWithItsKindAndLabel) {
  const dialog::OptionsWindowLayout& layout = dialog::OptionsWindow();
  std::vector<const options::OptionSpec*> offered;
  for (const options::OptionSpec& tableEntry : options::OptionTable()) {
    // The expected rows come from the table itself by the places bit mask, so an option added for
    // the dialog is covered without a change here.
    if ((tableEntry.places & options::IN_DIALOG) != 0) offered.push_back(&tableEntry);
  }
  // The loop below indexes Rows() by the positions of offered, so a different count has to end the
  // test here.
  ASSERT_EQ(layout.Rows().size(), offered.size());
  const dialog::DialogTemplate& window = layout.Template();
  EXPECT_EQ(window.caption, u"Options");
  std::set<int> ids;
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const dialog::OptionRow& row = layout.Rows()[i];
    SCOPED_TRACE(std::string(row.tableEntry->name));
    // Compares addresses: a row must point at the table's own entry, not at a copy, and the rows
    // must keep the table's order.
    EXPECT_EQ(row.tableEntry, offered[i]);
    EXPECT_TRUE(ids.insert(row.controlId).second);
    const dialog::ControlTemplate* control = dialog::FindControl(window, row.controlId);
    // The pointer is dereferenced from here on, so a row without its control ends the test.
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->tabStop && control->visible);
    const std::u16string label = Wide(row.tableEntry->label);
    // There is no default case, so a compiler that checks switches over enums can point here when
    // a kind is added.
    switch (row.tableEntry->kind) {
      case options::OptionKind::Choice: EXPECT_EQ(control->kind, dialog::CONTROL_CHOICE); break;
      case options::OptionKind::Text: EXPECT_EQ(control->kind, dialog::CONTROL_EDIT); break;
      case options::OptionKind::Flag: EXPECT_EQ(control->kind, dialog::CONTROL_CHECKBOX); break;
    }
    // A check box carries its label as its own text; the other kinds have none to show it with and
    // need a label control beside them.
    if (control->kind == dialog::CONTROL_CHECKBOX) {
      EXPECT_EQ(control->text, label);
    } else {
      // Its label comes just before it, in template and tab order.
      const dialog::ControlTemplate* before = control - 1;
      // The step back by one relies on the controls lying in one array, with each label placed
      // directly ahead of the control it names.
      EXPECT_EQ(before->kind, dialog::CONTROL_LABEL);
      EXPECT_EQ(before->text, label);
      // Whole division puts both into bands 16 units high, so a label may sit a little lower than
      // its control: 18 / 16 and 20 / 16 are both 1.
      EXPECT_EQ(before->y / 16, control->y / 16);
    }
  }
  const dialog::ControlTemplate* ok = dialog::FindControl(window, dialog::BUTTON_OK);
  const dialog::ControlTemplate* cancel = dialog::FindControl(window, dialog::BUTTON_CANCEL);
  ASSERT_TRUE(ok != nullptr && cancel != nullptr);
  EXPECT_EQ(ok->kind, dialog::CONTROL_DEFAULT_BUTTON);
  EXPECT_EQ(ok->text, u"OK");
  EXPECT_EQ(cancel->text, u"Cancel");
  for (std::size_t i = 0; i < window.controls.size(); ++i) {
    const dialog::ControlTemplate& a = window.controls[i];
    // A control may end exactly on the window's right or lower edge, but not go past it.
    EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= window.width && a.y + a.height <= window.height)
        << "control " << i << " lies outside the window";
    // Starting after i compares each pair once and never a control with itself, which would count
    // as an overlap.
    for (std::size_t j = i + 1; j < window.controls.size(); ++j) {
      EXPECT_FALSE(Overlap(a, window.controls[j])) << "controls " << i << " and " << j << " overlap";
    }
  }
}

TEST(OptionsWindow, OnlyTheOptionsOfTheDialogsGetARow) {
  static constexpr std::array<std::string_view, 2> kChoices = {"a", "b"};
  // A small table with one entry for each case: offered everywhere, on the command line only, in
  // the dialog only. The layout's rows point into the table they were built from, so it has to
  // live as long as the layout.
  static constexpr std::array kTable = {
      options::OptionSpec{"one", "", "One", options::OptionKind::Choice, kChoices, "a", "", "help",
                          options::EVERYWHERE},
      options::OptionSpec{"two", "", "Two", options::OptionKind::Text, {}, "", "", "help",
                          options::IN_COMMAND_LINE},
      options::OptionSpec{"three", "", "Three", options::OptionKind::Flag, {}, "0", "", "help",
                          options::IN_DIALOG},
  };
  const dialog::OptionsWindowLayout layout(kTable);
  ASSERT_EQ(layout.Rows().size(), 2u);
  EXPECT_EQ(layout.Rows()[0].tableEntry->name, "one");
  // The entry left out leaves no gap: "three" is third in the table but second among the rows.
  EXPECT_EQ(layout.Rows()[1].tableEntry->name, "three");
  // A label and a list, a check box, OK and Cancel.
  EXPECT_EQ(layout.Template().controls.size(), 5u);
  EXPECT_EQ(dialog::FindControl(layout.Template(), layout.Rows()[1].controlId)->text, u"Three");
}

// The picture is chosen in both windows, among the kinds this build draws.
TEST(OptionsWindow, OffersThePictureKindsThisBuildDraws) {
  const options::OptionSpec* plotRow = options::FindOption("plot");
  ASSERT_NE(plotRow, nullptr);
  EXPECT_NE(plotRow->places & options::IN_DIALOG, 0u);
  EXPECT_NE(options::FindOption("plot-size")->places & options::IN_DIALOG, 0u);
  // What a window offers can be narrower than the choices in the table, so the list is asked for
  // and not read from the entry.
  const std::vector<std::string_view> offered = dialog::OfferedChoices(*plotRow);
#ifdef _WIN32
  // The vectors are compared in order, so "none" must also come first in the list.
  EXPECT_EQ(offered, (std::vector<std::string_view>{"none", "png"}));
#else
  EXPECT_EQ(offered, (std::vector<std::string_view>{"none", "png", "svg", "pdf"}));
#endif
  const options::OptionSpec* formatRow = options::FindOption("format");
  // The narrowing concerns the picture kinds: for format the number of choices must stay that of
  // the table.
  EXPECT_EQ(dialog::OfferedChoices(*formatRow).size(), formatRow->choices.size());
}

TEST(OptionsWindow, OkAcceptsWhatResolvesAndNamesTheOptionItRefuses) {
  // An empty second part means the set is accepted. For the picture size a capital X separates as
  // well as a small one, so "1600X900" passes, but "1600xX900" has one separator too many. "10x10"
  // has the right form and is refused all the same, with the same message.
  const std::pair<OptionValues, std::string> cases[] = {
      {{}, ""},
      {{{"format", "csv"}, {"delimiter", ";"}, {"decimal", ","}, {"excel", "1"}}, ""},
      {{{"format", "csv"}, {"decimal", ","}}, "Decimal mark , needs another delimiter"},
      {{{"format", "csv"}, {"from", "soon"}}, "From (s) takes a time"},
      {{{"format", "csv"}, {"max-rows", "0"}}, "Rows per file takes a whole number"},
      // The dialog stores every option: at its default, one is not given.
      {{{"format", "npz"}, {"delimiter", ","}, {"max-rows", ""}, {"excel", "0"}, {"plot", "none"}}, ""},
      {{{"format", "classic"}, {"overwrite", "1"}}, "Replace existing files does not apply to Format classic"},
      {{{"format", "npz"}, {"max-rows", "10"}}, "Rows per file does not apply to Format npz"},
      {{{"format", "csv"}, {"max-rows", "10"}, {"excel", "1"}}, "Parts that fit Excel and Rows per file contradict"},
      {{{"format", "none"}, {"plot", "none"}}, "Format none needs Picture: set Picture in Options"},
      {{{"format", "none"}, {"plot", "png"}, {"channels", "CH1"}}, ""},
      {{{"format", "hdf5"}, {"compression", "gzip"}}, ""},
      {{{"format", "npz"}, {"compression", "gzip"}}, "Compression does not apply to Format npz"},
      {{{"plot", "png"}, {"plot-size", "10x10"}}, "Picture size (px) takes WIDTHxHEIGHT"},
      {{{"format", "parquet"}, {"compression", "gzip"}}, ""},
      {{{"plot", "png"}, {"plot-size", "1600X900"}}, ""},
      {{{"plot", "png"}, {"plot-size", "1600xX900"}}, "Picture size (px) takes WIDTHxHEIGHT"},
      {{{"plot", "png"}, {"plot-size", "1600*900"}}, "Picture size (px) takes WIDTHxHEIGHT"},
      {{{"plot", "png"}, {"plot-size", "1600x"}}, "Picture size (px) takes WIDTHxHEIGHT"},
  };
  for (const auto& [values, refusal] : cases) {
    std::u16string message;
    // The expected result is derived from the refusal text, so a row cannot ask for acceptance and
    // a message at once.
    EXPECT_EQ(dialog::CheckOptions(values, message), refusal.empty()) << refusal;
    if (!refusal.empty()) {
      EXPECT_NE(message.find(Wide(refusal)), std::u16string::npos) << refusal;
    }
  }
}

// Values saved, then read back; refused stored values are dropped.
TEST(OptionsStore, RoundTripKeepsWhatTheTableAcceptsAndNothingAtItsDefault) {
  struct Case {
    OptionValues saved;
    OptionValues loaded;
  };
  // Saved and loaded differ just by the values at their default: the long case saves eleven
  // options and loads ten, because excel is "0". In the case of classic, "0" and an empty channel
  // list nothing is left to load.
  const Case cases[] = {
      {{}, {}},
      {{{"format", "classic"}, {"excel", "0"}, {"channels", ""}}, {}},
      {{{"format", "csv"}, {"delimiter", "tab"}, {"decimal", ","}, {"channels", "CH1,D0-D7"}, {"from", "-1e-3"},
        {"to", "0.5"}, {"max-rows", "1000"}, {"excel", "0"}, {"overwrite", "1"}, {"plot", "png"},
        {"plot-size", "1600x900"}},
       {{"format", "csv"}, {"delimiter", "tab"}, {"decimal", ","}, {"channels", "CH1,D0-D7"}, {"from", "-1e-3"},
        {"to", "0.5"}, {"max-rows", "1000"}, {"overwrite", "1"}, {"plot", "png"}, {"plot-size", "1600x900"}}},
      {{{"format", "none"}, {"plot", "png"}}, {{"format", "none"}, {"plot", "png"}}},
      {{{"format", "mat"}, {"channels", "Ωmega 測定"}}, {{"format", "mat"}, {"channels", "Ωmega 測定"}}},
  };
  for (const Case& c : cases) {
    MemoryStore store;
    // An entry of another group, which saving the options must leave alone.
    store.Write(dialog::FOLDERS_GROUP, dialog::LAST_FOLDER_KEY, "/data/scope");
    // Matters most for the cases that save no format or the default one: there the old "npz" has
    // to be removed, or it would come back on loading.
    store.Write(dialog::OPTIONS_GROUP, "format", "npz");  // replaced or removed
    EXPECT_TRUE(dialog::SaveOptions(store, c.saved));
    // One flush for the whole set, not one for each value.
    EXPECT_EQ(store.flushes, 1);
    EXPECT_EQ(dialog::LoadOptions(store), c.loaded);
    // The one extra entry is the last folder written above.
    EXPECT_EQ(store.entries.size(), c.loaded.size() + 1) << "only values off their default are stored";
    EXPECT_EQ(store.Read(dialog::FOLDERS_GROUP, dialog::LAST_FOLDER_KEY), "/data/scope");
  }
}

TEST(OptionsStore, LoadDropsWhatTheTableNoLongerAccepts) {
  struct Case {
    std::map<std::string, std::string> stored;
    OptionValues loaded;
  };
  // A value the table refuses is dropped alone and the rest is kept: max-rows "0" and the unknown
  // colour go, format wav stays. What remains must then resolve as a set, or all of it is dropped:
  // format none is a good value, but without a picture it leaves nothing.
  const Case cases[] = {
      {{{"format", "xlsx"}, {"plot", "png"}}, {{"plot", "png"}}},
      {{{"excel", "yes"}, {"overwrite", "1"}, {"format", "mat"}}, {{"overwrite", "1"}, {"format", "mat"}}},
      {{{"from", "soon"}, {"to", "2"}, {"format", "npz"}}, {{"to", "2"}, {"format", "npz"}}},
      {{{"max-rows", "0"}, {"colour", "red"}, {"format", "wav"}}, {{"format", "wav"}}},
      // Each value is one the table takes, but not together: none is kept.
      {{{"decimal", ","}, {"delimiter", ","}, {"format", "csv"}}, {}},
      {{{"from", "2"}, {"to", "1"}, {"format", "csv"}}, {}},
      {{{"format", "xlsx"}, {"delimiter", ";"}}, {}},  // the format dropped: the delimiter is classic's
      {{{"format", "csv"}, {"max-rows", "10"}, {"excel", "1"}}, {}},
      {{{"format", "none"}}, {}},
      {{{"plot", "png"}, {"plot-size", "10x10"}}, {}},
  };
  for (const Case& c : cases) {
    MemoryStore store;
    // Written straight into the store and not through SaveOptions, so that the test alone decides
    // what is found there.
    for (const auto& [name, value] : c.stored) store.Write(dialog::OPTIONS_GROUP, name, value);
    EXPECT_EQ(dialog::LoadOptions(store), c.loaded);
  }
}

TEST(OptionsStore, DialogOptionsReadOnceAndHoldWhatTheStoreCouldNotKeep) {
  MemoryStore store;
  store.Write(dialog::OPTIONS_GROUP, "format", "mat");
  dialog::DialogOptions kept(store);
  // This first call is the one that reads the store, and the change made after it must go
  // unnoticed.
  EXPECT_EQ(kept.Values(), (OptionValues{{"format", "mat"}}));
  store.Write(dialog::OPTIONS_GROUP, "format", "npz");
  EXPECT_EQ(kept.Values(), (OptionValues{{"format", "mat"}})) << "read once, at first use";

  // Replaces the whole set, and excel at its default is dropped from the values held as well as
  // from the store.
  EXPECT_TRUE(kept.Replace({{"format", "csv"}, {"excel", "0"}}));
  EXPECT_EQ(kept.Values(), (OptionValues{{"format", "csv"}}));
  EXPECT_EQ(store.Read(dialog::OPTIONS_GROUP, "format"), "csv");

  store.flushFails = true;
  // False tells that the store could not keep the choice; the new values are still the ones in
  // use, not the csv set from before.
  EXPECT_FALSE(kept.Replace({{"format", "wav"}}));
  EXPECT_EQ(kept.Values(), (OptionValues{{"format", "wav"}}));
}

TEST(OptionsWindow, Utf16FromUtf8) {
  // Each byte that cannot be decoded gives one U+FFFD of its own, so the three bytes of an encoded
  // surrogate give three, and decoding goes on with the next byte, as the "z" shows. A valid
  // character of four bytes becomes two UTF-16 units.
  const std::pair<std::string, std::u16string> cases[] = {
      {"CH1,D0-D7", u"CH1,D0-D7"},
      {"Ωmega 測定", u"Ωmega 測定"},
      {"\xF0\x9F\x93\x88", u"\U0001F4C8"},
      {"a\xFFz", u"a\uFFFDz"},                 // no lead byte
      {"\xE6\xB8", u"\uFFFD\uFFFD"},           // cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},           // an overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // a surrogate
  };
  for (const auto& [utf8, utf16] : cases) EXPECT_EQ(dialog::Utf16FromUtf8(utf8), utf16) << utf8;
}

}  // namespace
