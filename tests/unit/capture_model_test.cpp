// The capture model against the classic files: every sample file of every
// layout and family is converted the classic way, and the model's facts and
// streamed rows must give every row of every file, byte for byte once
// printed as the classic writer prints them.
#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/capture.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "samples.h"
#include "test_support.h"
#include "text/number_text.h"
#include "waveform/time_base.h"
#include "capture/recognise.h"
#include "waveform/waveform.h"

namespace {

using capture::CaptureInfo;
using capture::ChannelInfo;
using capture::GroupInfo;
using capture::GroupKind;
using capture::SamplePiece;
using testing_support::ReadFileText;
using testing_support::ScratchDirectory;

// The lines of a text file, without their ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    cells.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return cells;
    start = comma + 1;
  }
}

std::string ExpText(double value) {
  char text[numtext::kMaxNumberChars];
  return std::string(text, numtext::WriteExpSigned(text, value));
}

std::string FixedTimeText(double value) {
  char text[numtext::kMaxNumberChars];
  return std::string(text, numtext::WriteFixedTime(text, value));
}

// The classic time column: "%14.11f" for the legacy layout's analog and math
// files and every digital file, "%+8.6E" elsewhere.
std::string TimeText(const CaptureInfo& info, GroupKind kind, double time) {
  const bool fixed = kind == GroupKind::Digital ||
                     (info.family == FAMILY_WAVEFORM && info.layout == LAYOUT_LEGACY && kind != GroupKind::LogTraces);
  return fixed ? FixedTimeText(time) : ExpText(time);
}

// The classic cell of a streamed value: a code converted with the stored
// scale and offset, in single precision; a log's value as it is; a line's bit.
std::string ClassicCell(const GroupInfo& group, const ChannelInfo& channel, const capture::ChannelColumn& column,
                        std::size_t i) {
  if (group.kind == GroupKind::Digital) return column.levels[i] != 0 ? "1" : "0";
  if (group.kind == GroupKind::LogTraces) return ExpText(column.values[i]);
  const double value =
      CodeValue(column.codes[i], channel.centreCode, channel.storedScale, channel.codesPerDivision, channel.storedOffset);
  return ExpText(group.kind == GroupKind::LogChannels ? value : static_cast<double>(static_cast<float>(value)));
}

// Whether an SI number is the stored one times a power of 1000 of the
// scaled records (or 0, for a magnitude out of range).
bool DiffersByAMagnitude(double si, double stored) {
  if (si == 0.0) return true;
  for (double factor : {1e-24, 1e-21, 1e-18, 1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e12, 1e15, 1e18, 1e21, 1e24}) {
    if (factor * stored == si) return true;
  }
  return false;
}

// Streams every row of a group in odd-sized pieces and checks them against
// the rows at the end of the classic file.
void ExpectClassicRows(const std::string& path, const CaptureInfo& info, std::size_t g, const std::string& csv) {
  const GroupInfo& group = info.groups[g];
  const std::vector<std::string> lines = Lines(csv);
  ASSERT_GE(lines.size(), group.rows) << group.output;
  const std::size_t headerLines = lines.size() - group.rows;
  const bool functionMath = group.kind == GroupKind::Math && info.layout != LAYOUT_LEGACY;
  if (group.kind == GroupKind::Analog || group.kind == GroupKind::Math) {
    for (const ChannelInfo& channel : group.channels) {
      EXPECT_TRUE(DiffersByAMagnitude(channel.voltsPerDivision, channel.storedScale)) << channel.name;
      EXPECT_TRUE(DiffersByAMagnitude(channel.offset, channel.storedOffset)) << channel.name;
    }
  }
  std::uint64_t expectedRow = 0;
  capture::SampleRequest request;
  request.group = g;
  request.rowsPerPiece = 97;
  const ResultCode code = capture::StreamSamples(path.c_str(), info, request, [&](const SamplePiece& piece) -> bool {
    EXPECT_EQ(piece.firstRow, expectedRow);
    for (std::size_t i = 0; i < piece.rows; ++i) {
      const std::vector<std::string> cells = Cells(lines[headerLines + piece.firstRow + i]);
      if (!functionMath) {
        EXPECT_EQ(cells[0], TimeText(info, group.kind, piece.times[i])) << group.output << " row " << piece.firstRow + i;
      }
      for (std::size_t c = 0; c < piece.columns.size(); ++c) {
        const capture::ChannelColumn& column = piece.columns[c];
        const ChannelInfo& channel = group.channels[column.channel];
        const std::size_t at = functionMath ? 2 * c : c + 1;  // F1..F4 each give a time and a value
        if (at + (functionMath ? 1 : 0) >= cells.size()) {
          ADD_FAILURE() << group.output << " row " << piece.firstRow + i << " has too few cells";
          return false;
        }
        if (functionMath && std::isnan(column.values[i])) {
          EXPECT_EQ(cells[at] + cells[at + 1], "") << group.output << " row " << piece.firstRow + i;
          continue;
        }
        if (functionMath) {
          EXPECT_EQ(cells[at], ExpText(column.times[i])) << group.output << " row " << piece.firstRow + i;
        }
        EXPECT_EQ(cells[at + (functionMath ? 1 : 0)], ClassicCell(group, channel, column, i))
            << group.output << " " << channel.name << " row " << piece.firstRow + i;
        // The SI value: the same arithmetic with the magnitudes applied.
        if (channel.scaled && group.kind != GroupKind::LogChannels) {
          EXPECT_EQ(column.values[i], CodeValue(column.codes[i], channel.centreCode, channel.voltsPerDivision,
                                                channel.codesPerDivision, channel.offset));
        }
      }
    }
    expectedRow += piece.rows;
    return true;
  });
  EXPECT_EQ(code, RC_OK) << group.output;
  EXPECT_EQ(expectedRow, group.rows) << group.output;
}

// Converts a sample file the classic way in its own folder.
ResultCode ConvertClassic(const std::string& path, InputFamily family, const std::string& output) {
  if (family == FAMILY_MEASURE_LOG) {
    MeasureLogHeader header;
    return ConvertMeasureLog(path.c_str(), header, output.c_str());
  }
  if (family == FAMILY_SAMPLE_LOG) {
    SampleLogHeader header;
    InitSampleLogHeader(header);
    return ConvertSampleLog(path.c_str(), header, output.c_str());
  }
  ConversionOptions options{7, 25, {}, {}, {}};
  return ConvertWaveform(options, path.c_str());
}

std::vector<SampleFile> EverySample() {
  std::vector<SampleFile> files = SeedSamples();
  for (SampleFile& file : DemoSamples(3000)) {
    file.name = "demo-" + file.name;
    files.push_back(std::move(file));
  }
  return files;
}

TEST(CaptureModel, GivesEveryClassicRowOfEverySample) {
  for (const SampleFile& file : EverySample()) {
    SCOPED_TRACE(file.name);
    ScratchDirectory dir;
    const std::string path = dir.File(file.name);
    testing_support::WriteFileBytes(path, file.bytes);
    CaptureInfo info = capture::ReadCaptureInfo(path.c_str());
    ASSERT_EQ(info.code, RC_OK);
    ASSERT_FALSE(info.groups.empty());
    const std::string base = file.name.substr(0, file.name.rfind('.'));
    const std::string logOutput = dir.File(base + ".csv");
    ASSERT_EQ(ConvertClassic(path, info.family, logOutput), RC_OK);
    // The classic files written are exactly the outputs the model names.
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename() != file.name) written.push_back(entry.path().filename().string());
    }
    std::vector<std::string> named = info.outputs;
    std::sort(written.begin(), written.end());
    std::sort(named.begin(), named.end());
    EXPECT_EQ(written, named);
    for (std::size_t g = 0; g < info.groups.size(); ++g) {
      ASSERT_EQ(capture::CountGroupRows(path.c_str(), info, g), RC_OK);
      const std::string csv = ReadFileText(dir.File(info.groups[g].output));
      ExpectClassicRows(path, info, g, csv);
    }
  }
}

// The legacy layout's rows count in the scale record's stored unit (500 per
// division for 500 mV), the model in volts: with CH1 at 500 mV per division
// (stored 500, magnitude 7) and an offset of 200 mV (stored 200), code 153
// gives 25 codes, one division: 300 in the classic row, 0.3 V in the model.
TEST(CaptureModel, AppliesTheMagnitudesTheClassicRowsLeaveOut) {
  ScratchDirectory dir;
  LegacyCapture c;
  c.channelOn = {1, 0, 0, 0};
  c.scaleValue[0] = 500;
  c.scaleMagnitude[0] = 7;
  c.offsetValue[0] = 200;
  c.offsetMagnitude[0] = 7;
  c.recordLength = 2;
  c.sampleRate = 1;
  c.sampleRateMagnitude = 9;
  c.channelCodes[0] = {153, 128};
  const std::string path = dir.File("scaled.bin");
  testing_support::WriteFileBytes(path, LegacyCaptureBytes(c));
  const CaptureInfo info = capture::ReadCaptureInfo(path.c_str());
  ASSERT_EQ(info.groups.size(), 1u);
  const ChannelInfo& channel = info.groups[0].channels[0];
  EXPECT_DOUBLE_EQ(channel.voltsPerDivision, 0.5);
  EXPECT_DOUBLE_EQ(channel.offset, 0.2);
  EXPECT_EQ(channel.storedScale, 500);
  EXPECT_EQ(channel.storedOffset, 200);
  std::vector<double> values;
  EXPECT_EQ(capture::StreamSamples(path.c_str(), info, {}, [&](const SamplePiece& piece) {
              values.assign(piece.columns[0].values.begin(), piece.columns[0].values.end());
              return true;
            }),
            RC_OK);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_NEAR(values[0], 0.3, 1e-12);
  EXPECT_NEAR(values[1], -0.2, 1e-12);
}

// A window of rows, a subset of channels in another order, and a consumer
// that stops: each gives exactly what was asked.
TEST(CaptureModel, StreamsTheRequestedRowsAndChannels) {
  ScratchDirectory dir;
  const std::string path = dir.File("four.bin");
  testing_support::WriteFileBytes(path, VersionCaptureBytes(FourChannelVersionCapture(1000)));
  const CaptureInfo info = capture::ReadCaptureInfo(path.c_str());
  ASSERT_EQ(info.groups.size(), 1u);
  std::vector<std::vector<std::uint16_t>> all(4);
  capture::StreamSamples(path.c_str(), info, {}, [&](const SamplePiece& piece) {
    for (std::size_t c = 0; c < 4; ++c) all[c].insert(all[c].end(), piece.columns[c].codes.begin(), piece.columns[c].codes.end());
    return true;
  });
  capture::SampleRequest request;
  request.channels = {3, 1};
  request.rows = {250, 260};
  request.rowsPerPiece = 4;
  std::vector<std::uint64_t> firstRows;
  EXPECT_EQ(capture::StreamSamples(path.c_str(), info, request, [&](const SamplePiece& piece) {
              firstRows.push_back(piece.firstRow);
              EXPECT_EQ(piece.columns.size(), 2u);
              for (std::size_t i = 0; i < piece.rows; ++i) {
                EXPECT_EQ(piece.columns[0].codes[i], all[3][piece.firstRow + i]);
                EXPECT_EQ(piece.columns[1].codes[i], all[1][piece.firstRow + i]);
                EXPECT_EQ(piece.times[i], RowTime(info.groups[0].firstTime, info.groups[0].sampleInterval,
                                                  static_cast<std::int64_t>(piece.firstRow + i)));
              }
              return true;
            }),
            RC_OK);
  EXPECT_EQ(firstRows, (std::vector<std::uint64_t>{250, 254, 258}));
  int pieces = 0;
  request.rows = {};
  EXPECT_EQ(capture::StreamSamples(path.c_str(), info, request, [&](const SamplePiece&) { return ++pieces < 2; }),
            RC_OK);
  EXPECT_EQ(pieces, 2);
  request.channels = {4};
  EXPECT_EQ(capture::StreamSamples(path.c_str(), info, request, [](const SamplePiece&) { return true; }),
            RC_BAD_WAVEFORM_PARAMETER);
}

// Raw pieces of a waveform group carry the codes of the ordinary pieces, and
// a digital line's bits their levels, from a row inside a byte on; a cut
// capture ends its raw stream with RC_READ_FAILED as well.
TEST(CaptureModel, RawPiecesCarryTheCodesAndBitsOfTheRows) {
  for (const SampleFile& file : EverySample()) {
    ScratchDirectory dir;
    const std::string path = dir.File(file.name);
    testing_support::WriteFileBytes(path, file.bytes);
    const CaptureInfo info = capture::ReadCaptureInfo(path.c_str());
    if (info.family != FAMILY_WAVEFORM || info.code != RC_OK) continue;
    SCOPED_TRACE(file.name);
    for (std::size_t g = 0; g < info.groups.size(); ++g) {
      capture::SampleRequest request;
      request.group = g;
      request.rows = {3, capture::kAllRows};
      request.rowsPerPiece = 333;
      std::vector<std::vector<std::uint16_t>> codes(info.groups[g].channels.size());
      std::vector<std::vector<std::uint8_t>> levels(codes.size());
      std::uint64_t ordinaryRows = 0;
      ASSERT_EQ(capture::StreamSamples(path.c_str(), info, request, [&](const SamplePiece& piece) {
                  ordinaryRows += piece.rows;
                  for (std::size_t c = 0; c < codes.size(); ++c) {
                    codes[c].insert(codes[c].end(), piece.columns[c].codes.begin(), piece.columns[c].codes.end());
                    levels[c].insert(levels[c].end(), piece.columns[c].levels.begin(), piece.columns[c].levels.end());
                  }
                  return true;
                }),
                RC_OK);
      request.rawWaveform = true;
      std::uint64_t rows = 0;
      ASSERT_EQ(capture::StreamSamples(path.c_str(), info, request, [&](const SamplePiece& piece) {
                  EXPECT_TRUE(piece.times.empty());
                  for (std::size_t c = 0; c < codes.size(); ++c) {
                    const capture::ChannelColumn& column = piece.columns[c];
                    EXPECT_TRUE(column.values.empty() && column.times.empty() && column.levels.empty());
                    for (std::size_t i = 0; i < piece.rows; ++i) {
                      const std::size_t at = piece.firstRow - 3 + i;
                      if (!column.codes.empty()) {
                        EXPECT_EQ(column.codes[i], codes[c][at]);
                      } else {
                        const std::uint64_t bit = piece.firstRow % 8 + i;
                        EXPECT_EQ((column.bits[bit / 8] >> (bit % 8)) & 1u, levels[c][at]) << "row " << at + 3;
                      }
                    }
                  }
                  rows += piece.rows;
                  return true;
                }),
                RC_OK);
      EXPECT_EQ(rows, ordinaryRows);
    }
  }
  Bytes bytes = VersionCaptureBytes(FourChannelVersionCapture(1000));
  bytes.resize(bytes.size() - 500);
  ScratchDirectory dir;
  const std::string path = dir.File("cut.bin");
  testing_support::WriteFileBytes(path, bytes);
  capture::SampleRequest request;
  request.rawWaveform = true;
  EXPECT_EQ(capture::StreamSamples(path.c_str(), capture::ReadCaptureInfo(path.c_str()), request,
                                   [](const SamplePiece&) { return true; }),
            RC_READ_FAILED);
}

// What a piece carries, as asked: the values alone or the group's times
// alone are those of the full pieces; sample logs carry both whatever is asked.
TEST(CaptureModel, PiecesCarryThePartsAsked) {
  using Column = std::vector<std::uint64_t>;  // doubles by their bits: past a channel's record they are NaN
  struct Streamed {
    Column times;
    std::vector<Column> values, ownTimes, levels;
    bool operator==(const Streamed&) const = default;
  };
  const auto append = [](Column& to, auto from) {
    for (const auto v : from) to.push_back(std::bit_cast<std::uint64_t>(static_cast<double>(v)));
  };
  for (const SampleFile& file : EverySample()) {
    ScratchDirectory dir;
    const std::string path = dir.File(file.name);
    testing_support::WriteFileBytes(path, file.bytes);
    const CaptureInfo info = capture::ReadCaptureInfo(path.c_str());
    if (info.code != RC_OK) continue;
    SCOPED_TRACE(file.name);
    for (std::size_t g = 0; g < info.groups.size(); ++g) {
      const std::size_t channels = info.groups[g].channels.size();
      const auto stream = [&](capture::SampleParts parts) {
        capture::SampleRequest request;
        request.group = g;
        request.rowsPerPiece = 700;
        request.parts = parts;
        Streamed got{{}, std::vector<Column>(channels), std::vector<Column>(channels), std::vector<Column>(channels)};
        EXPECT_EQ(capture::StreamSamples(path.c_str(), info, request, [&](const SamplePiece& piece) {
                    append(got.times, piece.times);
                    for (std::size_t c = 0; c < channels; ++c) {
                      append(got.values[c], piece.columns[c].values);
                      append(got.ownTimes[c], piece.columns[c].times);
                      append(got.levels[c], piece.columns[c].levels);
                    }
                    return true;
                  }),
                  RC_OK);
        return got;
      };
      const Streamed full = stream(capture::SampleParts::TimesAndValues);
      Streamed values = full, times = full;
      if (info.family != FAMILY_SAMPLE_LOG) {
        values.times.clear();
        values.ownTimes.assign(channels, {});
        times.values = times.ownTimes = times.levels = std::vector<Column>(channels);
      }
      EXPECT_TRUE(stream(capture::SampleParts::Values) == values) << "group " << g;
      EXPECT_TRUE(stream(capture::SampleParts::Times) == times) << "group " << g;
    }
  }
}

// A capture cut inside its blocks: the headers already tell (RC_READ_FAILED,
// the group named), and a stream ends with RC_READ_FAILED after the rows the
// file holds.
TEST(CaptureModel, ACutCaptureEndsItsStreamWithReadFailed) {
  ScratchDirectory dir;
  Bytes bytes = VersionCaptureBytes(FourChannelVersionCapture(1000));
  bytes.resize(bytes.size() - 500);  // CH4 loses half its block
  const std::string path = dir.File("cut.bin");
  testing_support::WriteFileBytes(path, bytes);
  const CaptureInfo info = capture::ReadCaptureInfo(path.c_str());
  EXPECT_EQ(info.code, RC_READ_FAILED);
  ASSERT_EQ(info.warnings.size(), 1u);
  EXPECT_EQ(info.warnings[0].kind, capture::WarningKind::PastTheEnd);
  EXPECT_EQ(info.warnings[0].group, "analog");
  capture::SampleRequest request;
  request.rowsPerPiece = 100;
  std::uint64_t rows = 0;
  EXPECT_EQ(capture::StreamSamples(path.c_str(), info, request, [&](const SamplePiece& piece) {
              rows += piece.rows;
              return true;
            }),
            RC_READ_FAILED);
  EXPECT_EQ(rows, 500u);
}

TEST(CaptureModel, MapsATimeWindowToRows) {
  GroupInfo group;
  group.rows = 100;
  group.firstTime = -1.0;
  group.sampleInterval = 0.1;
  struct Case {
    double from, to;
    std::uint64_t first, last;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{0.0, 0.5, 10, 16}, Case{-inf, inf, 0, 100}, Case{-5, -1.0, 0, 1}, Case{8.85, 8.95, 99, 100},
                        Case{9.0, 20, 0, 0}, Case{0.51, 0.59, 0, 0}, Case{0.5, 0.0, 0, 0}}) {
    const capture::RowRange range = capture::RowsInTimeWindow(group, c.from, c.to);
    EXPECT_EQ(range.first, c.first) << c.from << " " << c.to;
    EXPECT_EQ(range.last, c.last) << c.from << " " << c.to;
  }
  group.sampleInterval = 0;  // every row at the first time
  EXPECT_EQ(capture::RowsInTimeWindow(group, -2, 0).last, 100u);
  EXPECT_EQ(capture::RowsInTimeWindow(group, 0, 1).last, 0u);
}

// Ends typed as sample times take those samples, whatever the binary
// rounding of each group's sums: groups of the same interval get the same
// rows (the sample files' analog rows start at -0.004301 s, their digital
// rows at -0.0007 s). Times more than a millionth of the interval beyond an
// end stay outside.
TEST(CaptureModel, AWindowTakesTheSamplesAtItsEnds) {
  struct Timing {
    double firstTime, interval;
  };
  struct Window {
    double from, to;
    std::int64_t firstRowTime, lastRowTime;  // in intervals from 0 s; last < first: no row
  };
  const Timing timings[] = {{-0.004301, 1e-6}, {-0.0007, 1e-6}, {-0.00035, 1.4e-6}, {0.0, 1e-6}, {-0.0007, 2e-6}};
  for (const Timing& timing : timings) {
    GroupInfo group;
    group.rows = 10000;
    group.firstTime = timing.firstTime;
    group.sampleInterval = timing.interval;
    const double i = timing.interval;
    const Window windows[] = {{0, 3 * i, 0, 3},
                              {500 * i, 500 * i, 500, 500},
                              {1000 * i, 1000 * i, 1000, 1000},
                              {2 * i, 7 * i, 2, 7},
                              {500 * i + 2e-6 * i, 501 * i - 2e-6 * i, 1, 0},
                              {500 * i + 0.5e-6 * i, 501 * i - 0.5e-6 * i, 500, 501}};
    for (const Window& w : windows) {
      const capture::RowRange range = capture::RowsInTimeWindow(group, w.from, w.to);
      const std::uint64_t rows = range.last - range.first;
      const auto zeroRow = std::llround(-timing.firstTime / i);
      if (w.lastRowTime < w.firstRowTime) {
        EXPECT_EQ(rows, 0u) << timing.firstTime << " " << w.from << " " << w.to;
        continue;
      }
      EXPECT_EQ(range.first, static_cast<std::uint64_t>(zeroRow + w.firstRowTime)) << timing.firstTime << " " << w.from;
      EXPECT_EQ(rows, static_cast<std::uint64_t>(w.lastRowTime - w.firstRowTime + 1)) << timing.firstTime << " " << w.from;
    }
  }
  const capture::TimeWindow window(0.0005, 0.0005, 1e-6);
  EXPECT_TRUE(window.Holds(0.0004999999999999996));
  EXPECT_TRUE(window.Holds(0.0005 + 0.9e-12));
  EXPECT_FALSE(window.Holds(0.0005 + 1.1e-12));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(capture::TimeWindow(-inf, inf, 1e-6).Holds(1e300));
  EXPECT_FALSE(capture::TimeWindow(0, 1, 0).Holds(-1e-300));  // no interval: the ends as they are
}

TEST(CaptureModel, RecognisesAsTheJobDoes) {
  ScratchDirectory dir;
  struct Case {
    std::string name;
    Bytes bytes;
    InputFamily family;
    WaveformLayout layout;
    ResultCode code = RC_OK;
  };
  const Bytes log = MeasureLogBytes(DemoMeasureLog(1, 2));
  const std::vector<Case> cases = {
      {"a.bin", LegacyCaptureBytes(DemoLegacyCapture(10)), FAMILY_WAVEFORM, LAYOUT_LEGACY},
      {"b.bin", VersionCaptureBytes(DemoVersionCapture(10, 2)), FAMILY_WAVEFORM, LAYOUT_V2},
      {"c.bin", VersionCaptureBytes(DemoVersionCapture(10, 3)), FAMILY_WAVEFORM, LAYOUT_V3},
      {"d.bin", MarkedCaptureBytes(DemoMarkedCapture(10)), FAMILY_WAVEFORM, LAYOUT_MARKED},
      {"e.mlg", log, FAMILY_MEASURE_LOG, LAYOUT_LEGACY},
      {"f.slg", SampleLogBytes(DemoSampleLog(1, 1)), FAMILY_SAMPLE_LOG, LAYOUT_LEGACY},
      // A log's magic is never read as a capture.
      {"g.slg", log, FAMILY_UNKNOWN, LAYOUT_LEGACY, RC_UNKNOWN_FILE},
      {"h.bin", log, FAMILY_UNKNOWN, LAYOUT_LEGACY, RC_UNKNOWN_FILE},
      {"three", {3}, FAMILY_WAVEFORM, LAYOUT_V3},
  };
  for (const Case& c : cases) {
    testing_support::WriteFileBytes(dir.File(c.name), c.bytes);
    const InputKind kind = RecogniseInput(dir.File(c.name).c_str());
    EXPECT_EQ(kind.family, c.family) << c.name;
    EXPECT_EQ(kind.code, c.code) << c.name;
    if (kind.family == FAMILY_WAVEFORM) {
      EXPECT_EQ(kind.layout, c.layout) << c.name;
    }
  }
  EXPECT_EQ(RecogniseInput(dir.File("missing.bin").c_str()).code, RC_OPEN_FAILED);
}

// The warnings a user sees before converting.
TEST(CaptureModel, WarnsOfLongGroupsAndEmptyCaptures) {
  ScratchDirectory dir;
  LegacyCapture c;
  c.digitalOn = 1;  // a digital group without lines: time-only rows, up to one per byte of the file
  c.digitalRecordLength = 1048577;
  Bytes bytes = LegacyCaptureBytes(c);
  bytes.resize(1048577 + 4096);
  testing_support::WriteFileBytes(dir.File("long.bin"), bytes);
  const CaptureInfo longInfo = capture::ReadCaptureInfo(dir.File("long.bin").c_str());
  EXPECT_EQ(longInfo.code, RC_OK);
  ASSERT_EQ(longInfo.warnings.size(), 1u);
  EXPECT_EQ(longInfo.warnings[0].kind, capture::WarningKind::TooManyRows);
  EXPECT_EQ(longInfo.warnings[0].group, "digital");

  testing_support::WriteFileBytes(dir.File("empty.bin"), LegacyCaptureBytes(LegacyCapture{}));
  const CaptureInfo empty = capture::ReadCaptureInfo(dir.File("empty.bin").c_str());
  EXPECT_EQ(empty.code, RC_UNKNOWN_FILE);  // as the job ends: nothing converted
  EXPECT_TRUE(empty.groups.empty());
  ASSERT_EQ(empty.warnings.size(), 1u);
  EXPECT_EQ(empty.warnings[0].kind, capture::WarningKind::NothingToWrite);
}

}  // namespace
