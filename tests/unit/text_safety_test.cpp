// Texts from outside the program (file names, a log's names and units)
// shown safely: well-formed UTF-8 in the JSON and the pictures, control
// characters escaped on a terminal; a window that selects no sample refused
// with the file's span.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "samples.h"
#include "test_support.h"
#include "text/safe_text.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::RunConverter;
using testing_support::ScratchDirectory;
using testing_support::ShellQuote;

struct TextCase {
  std::string given;
  std::string shown;
};

TEST(SafeText, EachIllFormedPartBecomesOneReplacement) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const TextCase cases[] = {
      {"plain CH1", "plain CH1"},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},  // euro sign, emoji: kept
      {"a\xFF" "b", "a" + r + "b"},
      {"\xE2\x82", r},                        // cut short at the end: one
      {"\xE2\x82" "A", r + "A"},              // cut short before a letter
      {"\xF0\x9F\x98", r},
      {"\xED\xA0\x80", r + r + r},            // a surrogate: three bytes, each refused
      {"\xC0\xAF", r + r},                    // an overlong form
      {"\xF4\x90\x80\x80", r + r + r + r},    // past U+10FFFF
      {std::string("nul\0!", 5), std::string("nul\0!", 5)},
      {"", ""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(safetext::ValidUtf8(c.given), c.shown) << c.given;
    EXPECT_EQ(safetext::IsValidUtf8(c.given), c.given == c.shown) << c.given;
  }
}

TEST(SafeText, ATerminalIsGivenNoControlCharacter) {
  const TextCase cases[] = {
      {"C\x1b[2J", "C\\x1b[2J"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {std::string("a\0b\n\r\t\x7f", 7), "a\\x00b\\x0a\\x0d\\x09\\x7f"},
      {"\xC2\x9B" "2J \xC2\x80", "\\x9b2J \\x80"},  // C1 controls written as UTF-8
      {"\xC2\xA0 \xC3\xA9 \xE2\x82\xAC", "\xC2\xA0 \xC3\xA9 \xE2\x82\xAC"},  // other characters pass
      {"S\xFF\xFE \x9B \xC2", "S\xFF\xFE \x9B \xC2"},  // bytes that are no character pass as they are
  };
  for (const TextCase& c : cases) EXPECT_EQ(safetext::TerminalText(c.given), c.shown) << c.given;
  // The JSON's own escapes for what its dump leaves: DEL and C1 alone.
  EXPECT_EQ(safetext::EscapeControls("\x1b\x7f\xC2\x9B\xC2\xA0", safetext::Controls::DeleteAndC1, "\\u00"),
            "\x1b\\u007f\\u009b\xC2\xA0");
}

#ifdef TARNWICK_HAS_CONVERTER

void WriteSamples(const std::vector<SampleFile>& files) {
  for (const SampleFile& file : files) testing_support::WriteFileBytes(file.name, file.bytes);
}

// What a terminal would act on: ESC, BEL, the C1 CSI as UTF-8.
bool HasControls(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') continue;
    if (byte < 0x20 || byte == 0x7f) return true;
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      return true;
    }
  }
  return false;
}

// --info of logs whose texts hold escape sequences and bytes that are not
// UTF-8, under a name that holds them too: the summary shows them escaped,
// the JSON as well-formed UTF-8.
TEST(OddTexts, InfoShowsThemEscapedAndTheJsonAsUtf8) {
  ScratchDirectory dir;
  WriteSamples(OddTextSamples());
  const std::string oddName = "t\x1b]0;x\x07\xff.mlg";
  fs::copy_file("odd-texts.mlg", oddName);
  const auto summary = RunConverter("--info odd-texts.mlg odd-texts.slg " + ShellQuote(oddName));
  EXPECT_EQ(summary.status, 0) << summary.errors;
  EXPECT_FALSE(HasControls(summary.output)) << summary.output;
  for (const char* shown : {"model \\x1b]0;owned\\x07TW, serial S\xff\xfe, software \\x9b2J",
                            "Trace 1: C\\x1b[2J, Vpp\xff of CH1, in V\xff", "in \\x1b[31m", "CH1: 500 mV\\x1b[2J/div",
                            "t\\x1b]0;x\\x07\xff.mlg: measurement log"}) {
    EXPECT_NE(summary.output.find(shown), std::string::npos) << shown << "\n" << summary.output;
  }

  const auto json = RunConverter("--info --json odd-texts.mlg " + ShellQuote(oddName));
  EXPECT_EQ(json.status, 0);
  EXPECT_FALSE(HasControls(json.output)) << json.output;
  const std::string first = json.output.substr(0, json.output.find('\n'));
  const nlohmann::json object = nlohmann::json::parse(first);
  EXPECT_EQ(object["model"], "\x1b]0;owned\x07TW");
  EXPECT_EQ(object["serial"], "S\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(object["software"], "\xC2\x9B" "2J");
  EXPECT_EQ(object["channels"][1]["name"], "CH\xEF\xBF\xBD");
  EXPECT_EQ(object["channels"][0]["unit"], "V\xEF\xBF\xBD");
  const nlohmann::json second = nlohmann::json::parse(json.output.substr(first.size() + 1));
  EXPECT_EQ(second["file"], "t\x1b]0;x\x07\xEF\xBF\xBD.mlg");
}

// The messages of a conversion name the file and its channels escaped.
TEST(OddTexts, MessagesShowThemEscaped) {
  ScratchDirectory dir;
  WriteSamples(OddTextSamples());
  const std::string oddName = "\x1b[2Jrun\xff.mlg";
  fs::copy_file("odd-texts.mlg", oddName);
  const auto run = RunConverter("--format csv --channels CH9 " + ShellQuote(oddName));
  EXPECT_EQ(run.status, 7);
  EXPECT_FALSE(HasControls(run.errors)) << run.errors;
  EXPECT_NE(run.errors.find("\\x1b[2Jrun\xff.mlg: --channels: \"CH9\" names no channel of this file (it has "
                            "C\\x1b[2J,CH\xff)"),
            std::string::npos)
      << run.errors;
  const auto finished = RunConverter("--format csv " + ShellQuote(oddName));
  EXPECT_EQ(finished.status, 0) << finished.errors;
  EXPECT_EQ(finished.output, "\\x1b[2Jrun\xff.mlg: Convert finished!\n");
}

// Pictures of those logs, and of a capture whose file name is no UTF-8, are
// drawn in every kind (the names replaced by U+FFFD in them).
TEST(OddTexts, PicturesAreDrawn) {
  ScratchDirectory dir;
  WriteSamples(OddTextSamples());
  fs::rename("odd-texts.slg", "odd-samples.slg");  // a picture of its own
  const std::string oddName = "v\xff\x1b[2J.bin";
  testing_support::WriteFileBytes(oddName, VersionCaptureBytes(DemoVersionCapture(500, 2)));
  for (const char* kind : {"png", "svg", "pdf"}) {
    SCOPED_TRACE(kind);
    const auto logs = RunConverter(std::string("-q --format none --overwrite --plot ") + kind +
                                   " odd-texts.mlg odd-samples.slg " + ShellQuote(oddName));
    EXPECT_EQ(logs.status, 0) << logs.errors;
    for (const std::string name : {"odd-texts.", "odd-samples.", "v\xff\x1b[2J."}) {
      EXPECT_GT(fs::file_size(name + kind), 1000u) << name;
    }
  }
  const auto withCsv = RunConverter("--format csv --plot png --overwrite " + ShellQuote(oddName));
  EXPECT_EQ(withCsv.status, 0) << withCsv.errors;
  EXPECT_EQ(withCsv.output, "v\xff\\x1b[2J.bin: Convert finished!\nv\xff\\x1b[2J.bin: Picture written: v\xff\\x1b[2J.png\n");
  EXPECT_TRUE(fs::exists("v\xff\x1b[2J_analog.csv"));
  EXPECT_EQ(ReadFileText("v\xff\x1b[2J.png").substr(1, 3), "PNG");
}

// --info of an absurd sample rate: engineering notation, never hundreds of digits.
TEST(OddTexts, AnAbsurdRateIsShownShort) {
  ScratchDirectory dir;
  SampleLog log = DemoSampleLogOfPoints(1, 100);
  log.sampleRate = 1e300;
  testing_support::WriteFileBytes("fast.slg", SampleLogBytes(log));
  const auto run = RunConverter("--info fast.slg");
  EXPECT_NE(run.output.find("(1e+300 S/s)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("every 1e-300 s"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("0000000000"), std::string::npos) << run.output;
}

// A window that selects no sample fails the input with code 7 and the
// file's span, writing nothing; a picture of it too.
TEST(TimeWindow, AWindowBesideEverySampleFailsTheInput) {
  ScratchDirectory dir;
  // 1001 samples at 1 MS/s: from 0 s to 1 ms.
  testing_support::WriteFileBytes("ms.slg", SampleLogBytes(DemoSampleLogOfPoints(1, 1001)));
  testing_support::WriteFileBytes("run.mlg", MeasureLogBytes(DemoMeasureLog(2, 10)));
  testing_support::WriteFileBytes("v2.bin", VersionCaptureBytes(DemoVersionCapture(500, 2)));
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"--format csv --from 5 --to 6 ms.slg",
       "ms.slg: the window 5 s..6 s selects no sample; the file spans 0 s..0.001 s\n"},
      {"--format npz --from 0.0015 ms.slg",
       "ms.slg: the window from 0.0015 s on selects no sample; the file spans 0 s..0.001 s\n"},
      {"--format none --plot png --to -1 run.mlg",
       "run.mlg: the window up to -1 s selects no sample; the file spans 0 s..4.5 s\n"},
      {"--format wav --channels CH1 --from 1 v2.bin", "v2.bin: the window from 1 s on selects no sample"},
      {"--plot png --from 1 v2.bin", "v2.bin: the window from 1 s on selects no sample"},  // the classic files' picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    fs::create_directory("out");
    const auto run = RunConverter("-C out " + c.arguments);
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.errors.rfind(c.message, 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(": Incorrent waveform parameter."), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("Convert finished!"), std::string::npos) << run.output;
    for (const auto& entry : fs::directory_iterator("out")) {
      EXPECT_TRUE(entry.path().filename().string().ends_with("_Trace.csv")) << entry.path();
    }
    fs::remove_all("out");
  }
  // A window with samples in it converts as before.
  EXPECT_EQ(RunConverter("-q --format csv --from 0.0005 --to 5 ms.slg").status, 0);
}

#endif

}  // namespace
