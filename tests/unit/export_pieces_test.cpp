// The exports written in pieces on two threads (csv rows through tables of
// cells, npz and mat arrays 1 MiB at a time) against a plain writer of the
// same plan: every csv number printed alone by the number module (a time
// within a thousandth of its interval, a coded value within a thousandth of
// its code's step, a measurement log's as a float), every array streamed
// by the capture model in one walk. Captures of every family, from one row
// to more than a piece of each writer (16384 csv rows, 131072 doubles), with
// 8- and 16-bit codes, offsets, digital lines and math channels of their own
// time bases and lengths.
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/export.h"
#include "export/export_plan.h"
#include "samples.h"
#include "test_support.h"
#include "text/number_text.h"

namespace {

using testing_support::ScratchDirectory;

// The name becomes the input's file name in the scratch folder, and its part before the last dot
// is the stem under which the tests look for the outputs.
struct Capture {
  std::string name;
  Bytes bytes;
};

// Captures of every family of up to `largest` points.
std::vector<Capture> Captures(std::uint32_t largest) {
  // The point count leads each sample's name, so that one family at 7 and at 20000 points gives
  // two different inputs in the same folder.
  std::vector<Capture> captures;
  for (std::uint32_t points : {1u, 7u, 20000u, 140000u}) {
    if (points > largest) continue;
    for (const SampleFile& file : DemoSamples(points)) {
      captures.push_back({std::to_string(points) + "_" + file.name, file.bytes});
    }
  }
  // The workloads are built with 20000 points whatever `largest` is.
  for (const char* workload : {"W1", "W2"}) {
    Capture capture{std::string(workload) + ".bin", {}};
    EXPECT_TRUE(WorkloadBytes(workload, 20000, capture.bytes));
    captures.push_back(capture);
  }
  return captures;
}

void AppendWithin(std::string& text, double value, double tolerance, char decimalMark) {
  // Only the characters the number module wrote are appended, so the rest of the buffer may stay
  // uninitialised.
  char buffer[numtext::kMaxNumberChars];
  text.append(buffer, numtext::WriteShortestWithin(buffer, value, tolerance, decimalMark));
}

void AppendValue(std::string& text, const capture::ChannelInfo& channel, double value, char decimalMark) {
  char buffer[numtext::kMaxNumberChars];
  // A single-precision channel is printed from its value narrowed to float. Other channels get a
  // tolerance from their code step, taken without its sign: a step of 0.04 or of -0.04 both allow
  // 0.00004.
  if (channel.singlePrecision) {
    text.append(buffer, numtext::WriteShortestFloat(buffer, static_cast<float>(value), decimalMark));
  } else {
    AppendWithin(text, value, std::fabs(channel.codeStep) / 1000, decimalMark);
  }
}

// The rows of a csv table, one value after another.
std::string PlainCsvRows(const exports::ExportPlan& plan, const exports::ExportTable& table) {
  std::string text;
  const char delimiter = plan.settings.delimiter;
  const char mark = plan.settings.decimalMark;
  const capture::GroupInfo& group = plan.info.groups[table.group];
  // A table with times of its own brings its own sample interval; the group's would give the wrong
  // tolerance for its time column.
  const double interval = table.time.ownTimes ? table.time.sampleInterval : group.sampleInterval;
  const ResultCode code = exports::StreamRows(
      plan, table.group, table.channels, table.time,
      [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows, std::span<const double> times) {
        // `first` and `rows` mark the part of the piece that belongs to the table, and the same
        // index `i` serves times, values and levels. Starting at 0 would take in rows outside that
        // part.
        for (std::size_t i = first; i < first + rows; ++i) {
          AppendWithin(text, times[i], std::fabs(interval) / 1000, mark);
          for (const capture::ChannelColumn& column : piece.columns) {
            // The delimiter is written before the value is looked at, so a NaN leaves an empty
            // field and later columns keep their places: 0.5, NaN and 2 after a time of 1 read
            // "1,0.5,,2".
            text += delimiter;
            // A column with levels is a digital one; its level, 0 or 1, turns into the character
            // '0' or '1'.
            if (!column.levels.empty()) text += static_cast<char>('0' + column.levels[i]);
            else if (!std::isnan(column.values[i])) AppendValue(text, group.channels[column.channel], column.values[i], mark);
          }
          text += "\r\n";
        }
        return true;
      });
  EXPECT_EQ(code, RC_OK);
  return text;
}

// An array's bytes as the capture model streams them in one walk.
std::string PlainArray(const exports::ExportPlan& plan, const exports::ExportArray& array) {
  std::string bytes;
  const ResultCode code = exports::StreamRows(
      plan, array.group, {array.channel}, array.time,
      [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows, std::span<const double> times) {
        // One channel was asked for, so the front column is the one wanted; a time array walks a
        // channel too, but takes its bytes from `times`.
        const capture::ChannelColumn& column = piece.columns.front();
        // Levels take one byte a row and everything else eight, so 3 rows add 3 or 24 bytes. Both
        // start at `first`, as the csv rows do.
        if (array.isLevels) {
          bytes.append(reinterpret_cast<const char*>(column.levels.data() + first), rows);
        } else {
          const double* values = (array.isTime ? times.data() : column.values.data()) + first;
          bytes.append(reinterpret_cast<const char*>(values), rows * sizeof(double));
        }
        return true;
      });
  EXPECT_EQ(code, RC_OK);
  return bytes;
}

// The copy through memcpy allows any alignment, which file offsets do not promise. Bytes are taken
// in the machine's order, so the little-endian fields of zip and MAT files need a little-endian
// machine. All four bytes from `at` must lie inside the string.
std::uint32_t Load32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

std::uint16_t Load16(const std::string& bytes, std::size_t at) {
  std::uint16_t value = 0;
  std::memcpy(&value, bytes.data() + at, 2);
  return value;
}

// The arrays of an npz file by name (".npy" dropped), each entry's CRC-32 checked.
std::vector<std::pair<std::string, std::string>> NpzArrays(const std::string& zip) {
  std::vector<std::pair<std::string, std::string>> arrays;
  // A local file header has 30 fixed bytes before its name. The walk ends at the first other
  // signature, which in a plain archive is the central directory.
  for (std::size_t at = 0; at + 30 <= zip.size() && Load32(zip, at) == 0x04034b50;) {
    // This is the compressed size, and the bytes are used as they stand: the reading holds for
    // stored entries whose sizes and CRC are in the local header.
    const std::uint32_t size = Load32(zip, at + 18);
    const std::size_t nameLength = Load16(zip, at + 26);
    const std::size_t extraLength = Load16(zip, at + 28);
    const std::string name = zip.substr(at + 30, nameLength);
    const std::string entry = zip.substr(at + 30 + nameLength + extraLength, size);
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.data()), static_cast<uInt>(entry.size())));
    EXPECT_EQ(crc, Load32(zip, at + 14)) << name;
    // The npy header's length is a 16-bit number at offset 8, after the magic and version, and
    // counts from offset 10. A length of 118 puts the data at 128.
    const std::size_t headerLength = 10 + Load16(entry, 8);
    arrays.emplace_back(name.substr(0, name.size() - 4), entry.substr(headerLength));
    at += 30 + nameLength + extraLength + size;
  }
  return arrays;
}

std::string Inflate(const std::string& compressed) {
  z_stream stream{};
  EXPECT_EQ(inflateInit(&stream), Z_OK);
  std::string out;
  // zlib declares its input pointer without const, but inflate does not write through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int result = Z_OK;
  // The inflated size is not known beforehand, so output is gathered 64 KiB at a time. A cut or
  // damaged stream ends the loop with a code other than Z_OK, which the check after it reports.
  while (result == Z_OK) {
    char buffer[65536];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  EXPECT_EQ(result, Z_STREAM_END);  // the Adler-32 of the whole stream checked
  // Input left over would mean that the element's size in the file counts more than its stream.
  EXPECT_EQ(stream.avail_in, 0u);
  inflateEnd(&stream);
  return out;
}

// The variables of a MAT-file by name: each element inflated, its data.
std::vector<std::pair<std::string, std::string>> MatVariables(const std::string& file) {
  std::vector<std::pair<std::string, std::string>> variables;
  // Elements follow the 128-byte file header, each with a tag of 8 bytes: type, then size.
  for (std::size_t at = 128; at + 8 <= file.size();) {
    EXPECT_EQ(Load32(file, at), 15u);  // miCOMPRESSED
    const std::uint32_t size = Load32(file, at + 4);
    const std::string element = Inflate(file.substr(at + 8, size));
    // In the inflated matrix element its own tag takes 8 bytes, the array flags 16 and two
    // dimensions 16, which puts the name's tag at 40, its length at 44 and its text at 48.
    const std::size_t nameLength = Load32(element, 44);
    // The name is padded to a multiple of 8. A name of 5 characters takes 8, so the data's tag is
    // at 56 and the data at 64.
    const std::size_t dataTag = 48 + (nameLength + 7) / 8 * 8;
    variables.emplace_back(element.substr(48, nameLength),
                           element.substr(dataTag + 8, Load32(element, dataTag + 4)));
    // Compressed elements are not padded, so the next tag follows the stream directly.
    at += 8 + size;
  }
  return variables;
}

void CheckArrays(const exports::ExportPlan& plan, const std::vector<std::pair<std::string, std::string>>& written,
                 const std::string& what) {
  // The count is asserted first because the loop indexes `written` by the plan's positions. The
  // order of the arrays is thereby checked too.
  ASSERT_EQ(written.size(), plan.arrays.size() + 1) << what;  // and info
  for (std::size_t a = 0; a < plan.arrays.size(); ++a) {
    EXPECT_EQ(written[a].first, plan.arrays[a].name) << what;
    // The comparison is wrapped in EXPECT_TRUE so that a mismatch does not print megabytes of
    // binary data.
    EXPECT_TRUE(written[a].second == PlainArray(plan, plan.arrays[a])) << what << " " << plan.arrays[a].name;
  }
}

exports::ExportPlan PlanOf(const std::string& input, const std::string& folder, const options::ExportSettings& settings) {
  exports::ExportPlan plan;
  plan.inputPath = input;
  plan.folder = folder;
  plan.settings = settings;
  std::string message;
  EXPECT_EQ(exports::MakePlan(plan, message), RC_OK) << input << ": " << message;
  return plan;
}

// A decimal comma needs another delimiter: with a comma for both, 1,5 would read as two fields.
struct Dialect {
  char delimiter;
  char decimalMark;
};

TEST(ExportPieces, CsvRowsMatchThePlainWriter) {
  ScratchDirectory scratch;
  // 20000 rows make one full piece and a second of 3616, so the seam between pieces is compared as
  // well.
  for (const Capture& capture : Captures(20000)) {  // pieces of 16384 rows
    const std::string input = scratch.File(capture.name);
    testing_support::WriteFileBytes(input, capture.bytes);
    for (const Dialect dialect : {Dialect{',', '.'}, Dialect{';', ','}}) {
      options::ExportSettings settings;
      settings.format = options::OutputFormat::Csv;
      settings.delimiter = dialect.delimiter;
      settings.decimalMark = dialect.decimalMark;
      // Both dialects write the same file names, so the second finds the first's files in its way.
      settings.overwrite = true;
      std::string message;
      ASSERT_EQ(exports::ExportCapture(input, scratch.path().string(), settings, message), RC_OK) << capture.name;
      const exports::ExportPlan plan = PlanOf(input, scratch.path().string(), settings);
      const std::string base = capture.name.substr(0, capture.name.rfind('.'));
      for (const exports::ExportTable& table : plan.tables) {
        const std::string text = testing_support::ReadFileText(scratch.path() / (base + "_" + table.tag + ".csv"));
        // The comparison begins after the first line end; the header line itself is not compared.
        const std::size_t header = text.find("\r\n") + 2;
        EXPECT_TRUE(text.substr(header) == PlainCsvRows(plan, table)) << capture.name << " " << table.tag;
      }
    }
  }
}

TEST(ExportPieces, NpzAndMatArraysMatchThePlainWalk) {
  ScratchDirectory scratch;
  // 140000 doubles make one full piece and 8928 more.
  for (const Capture& capture : Captures(140000)) {  // pieces of 131072 doubles
    const std::string input = scratch.File(capture.name);
    testing_support::WriteFileBytes(input, capture.bytes);
    const std::string base = capture.name.substr(0, capture.name.rfind('.'));
    for (const options::OutputFormat format : {options::OutputFormat::Npz, options::OutputFormat::Mat}) {
      options::ExportSettings settings;
      settings.format = format;
      settings.overwrite = true;
      std::string message;
      ASSERT_EQ(exports::ExportCapture(input, scratch.path().string(), settings, message), RC_OK) << capture.name;
      // The plan is made again from the same input and settings, so its arrays stand in the order
      // in which the export should have written them.
      const exports::ExportPlan plan = PlanOf(input, scratch.path().string(), settings);
      const bool npz = format == options::OutputFormat::Npz;
      const std::string file = testing_support::ReadFileText(scratch.path() / (base + (npz ? ".npz" : ".mat")));
      CheckArrays(plan, npz ? NpzArrays(file) : MatVariables(file), capture.name + (npz ? " npz" : " mat"));
    }
  }
}

}  // namespace
