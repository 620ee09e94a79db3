// The channels --channels, the pictures and Python take: each channel by
// the unique name the capture model gives it (a second trace of CH1 is
// CH1_2), and ranges of numbered names.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/capture.h"
#include "capture/channel_selection.h"
#include "samples.h"
#include "test_support.h"

namespace {

using Selection = std::vector<std::vector<std::size_t>>;

// A measurement log whose five traces measure CH1, CH2, CH1, CH1 and CH3.
capture::CaptureInfo RepeatedSourcesLog(const testing_support::ScratchDirectory& dir) {
  MeasureLog log = DemoMeasureLog(5, 3);
  const char* sources[] = {"CH1", "CH2", "CH1", "CH1", "CH3"};
  for (int k = 0; k < 5; ++k) log.traces[static_cast<std::size_t>(k)].logSource = sources[k];
  const std::string path = dir.File("repeated.mlg");
  testing_support::WriteFileBytes(path, MeasureLogBytes(log));
  return capture::ReadCaptureInfo(path.c_str());
}

TEST(ChannelSelection, TheModelNamesEachChannelUniquely) {
  testing_support::ScratchDirectory dir;
  const capture::CaptureInfo info = RepeatedSourcesLog(dir);
  ASSERT_EQ(info.code, RC_OK);
  std::vector<std::string> names;
  for (const capture::ChannelInfo& channel : info.groups[0].channels) names.push_back(channel.uniqueName);
  EXPECT_EQ(names, (std::vector<std::string>{"CH1", "CH2", "CH1_2", "CH1_3", "CH3"}));
  EXPECT_EQ(info.groups[0].channels[2].name, "CH1");
}

TEST(ChannelSelection, TakesUniqueNamesAndRanges) {
  testing_support::ScratchDirectory dir;
  const capture::CaptureInfo log = RepeatedSourcesLog(dir);
  const std::string capturePath = dir.File("v2.bin");
  testing_support::WriteFileBytes(capturePath, VersionCaptureBytes(DemoVersionCapture(100, 2)));
  const capture::CaptureInfo scope = capture::ReadCaptureInfo(capturePath.c_str());
  ASSERT_EQ(scope.code, RC_OK);
  ASSERT_EQ(scope.groups.size(), 3u);  // analog CH1 CH2, math F1 F2, digital D0 D3 D7
  struct Case {
    const capture::CaptureInfo* info;
    std::string text;
    Selection selected;
  };
  const Case cases[] = {
      {&log, "CH1", {{0}}},  // the first trace of CH1 alone
      {&log, "CH1_2", {{2}}},
      {&log, " ch1_3 ", {{3}}},
      {&log, "CH1_3,CH1,CH1_2", {{0, 2, 3}}},  // in file order
      {&log, "CH1-CH3", {{0, 1, 4}}},          // ranges take the plain numbered names
      {&log, "CH2-3", {{1, 4}}},
      {&log, "", {{0, 1, 2, 3, 4}}},
      {&scope, "D0-D7", {{}, {}, {0, 1, 2}}},
      {&scope, "D7-D0", {{}, {}, {0, 1, 2}}},  // either way round
      {&scope, "D0-7", {{}, {}, {0, 1, 2}}},
      {&scope, "d7-3", {{}, {}, {1, 2}}},  // the prefix of the first end
      {&scope, "D3-7,CH2,F1", {{1}, {0}, {1, 2}}},
  };
  for (const Case& c : cases) {
    Selection selected;
    std::string message;
    EXPECT_TRUE(capture::SelectChannels(*c.info, c.text, selected, message)) << c.text << ": " << message;
    EXPECT_EQ(selected, c.selected) << c.text;
  }
}

TEST(ChannelSelection, ANameTheFileLacksIsRefusedWithItsNames) {
  testing_support::ScratchDirectory dir;
  const capture::CaptureInfo log = RepeatedSourcesLog(dir);
  for (const char* text : {"CH1_4", "CH1,CH4"}) {
    Selection selected;
    std::string message;
    EXPECT_FALSE(capture::SelectChannels(log, text, selected, message)) << text;
    EXPECT_NE(message.find("CH1,CH2,CH1_2,CH1_3,CH3"), std::string::npos) << message;
  }
}

}  // namespace
