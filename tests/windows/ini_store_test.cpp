// The Windows dialog's settings file: the options and a remembered folder
// through the system's profile functions, read back as stored.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/win32/ini_store.h"

namespace {

namespace fs = std::filesystem;

class IniStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tarnwick-ini-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // A file in a folder that does not exist yet: the store makes it.
  fs::path File() const { return folder_ / "Tarnwick" / "tarnwick.ini"; }

  fs::path folder_;
};

TEST_F(IniStoreTest, OptionsAndFolderRoundTripAndRefusedValuesAreDropped) {
  const options::OptionValues chosen{{"format", "csv"},     {"delimiter", ";"}, {"decimal", ","},
                                     {"channels", "CH1, Ωmega"}, {"to", "0.25"},      {"excel", "1"}};
  {
    IniStore store(File().wstring());
    EXPECT_EQ(store.Read(dialog::OPTIONS_GROUP, "format"), std::nullopt);
    EXPECT_TRUE(dialog::SaveOptions(store, chosen));
    store.Write(dialog::FOLDERS_GROUP, dialog::LAST_FOLDER_KEY, "C:\\Mess Daten\\測定");
    EXPECT_TRUE(store.Flush());
  }
  ASSERT_TRUE(fs::exists(File()));
  IniStore store(File().wstring());
  EXPECT_EQ(dialog::LoadOptions(store), chosen);
  EXPECT_EQ(store.Read(dialog::FOLDERS_GROUP, dialog::LAST_FOLDER_KEY), "C:\\Mess Daten\\測定");

  // Back to the defaults: nothing of the options is left in the file.
  EXPECT_TRUE(dialog::SaveOptions(store, {}));
  EXPECT_EQ(store.Read(dialog::OPTIONS_GROUP, "format"), std::nullopt);
  EXPECT_EQ(dialog::LoadOptions(store), options::OptionValues{});

  // A file edited by hand, or by an older program.
  store.Write(dialog::OPTIONS_GROUP, "format", "xlsx");
  store.Write(dialog::OPTIONS_GROUP, "excel", "yes");
  store.Write(dialog::OPTIONS_GROUP, "plot", "png");
  EXPECT_EQ(dialog::LoadOptions(store), (options::OptionValues{{"plot", "png"}}));
  // A picture this build does not draw.
  store.Write(dialog::OPTIONS_GROUP, "plot", "svg");
  EXPECT_EQ(dialog::LoadOptions(store), options::OptionValues{});
}

TEST_F(IniStoreTest, ALongValueIsReadWhole) {
  const std::string channels(5000, 'C');
  IniStore store(File().wstring());
  store.Write(dialog::OPTIONS_GROUP, "channels", channels);
  EXPECT_EQ(store.Read(dialog::OPTIONS_GROUP, "channels"), channels);
}

TEST_F(IniStoreTest, AStoreWithoutAFileKeepsNothing) {
  IniStore store(L"");
  store.Write(dialog::OPTIONS_GROUP, "format", "csv");
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(store.Read(dialog::OPTIONS_GROUP, "format"), std::nullopt);
}

}  // namespace
