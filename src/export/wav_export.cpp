// The wav format: one WAVE file of 32-bit float samples in volts per analog
// or math table, its channels interleaved in file order.
#include <cmath>
#include <vector>

#include "export/byte_text.h"
#include "export/export_plan.h"
#include "export/output_file.h"
#include "platform/output_names.h"

namespace exports {

namespace {

// The tag that marks the samples as floating point; under tag 1, plain PCM, a reader would take
// the same 32 bits for integers.
constexpr std::uint16_t kWaveFormatIeeeFloat = 3;
// The bytes before the first sample: the RIFF header with its form type (12), the fmt chunk with
// its 18-byte body (26), the fact chunk (12) and the data chunk's id and size (8), 58 together.
// WaveHeader has to write exactly this many, as its RIFF size and WriteWav's size check both count
// on it.
constexpr std::uint64_t kHeaderBytes = 12 + 26 + 12 + 8;

// The one filter behind both WavFileNames and WriteWavFiles, so the names listed agree with the
// files written.
bool IsSound(const ExportPlan& plan, const ExportTable& table) {
  const capture::GroupKind kind = plan.info.groups[table.group].kind;
  return kind == capture::GroupKind::Analog || kind == capture::GroupKind::Math;
}

std::string WavName(const ExportPlan& plan, const ExportTable& table) {
  return names::TableFileName(plan.baseName, table.tag, "wav");
}

// The RIFF size leaves out its own first 8 bytes: 1000 frames of two channels make 8000 data
// bytes, a RIFF size of 58 - 8 + 8000 = 8050, and 8 bytes a frame. The sizes are cast to 32 bits,
// which relies on WriteWav having turned away larger tables.
std::string WaveHeader(std::uint16_t channels, std::uint32_t rate, std::uint64_t frames) {
  const auto dataBytes = static_cast<std::uint32_t>(frames * channels * 4);
  std::string header = "RIFF";
  PutU32(header, static_cast<std::uint32_t>(kHeaderBytes - 8 + dataBytes));
  header += "WAVEfmt ";
  PutU32(header, 18);
  PutU16(header, kWaveFormatIeeeFloat);
  PutU16(header, channels);
  PutU32(header, rate);
  PutU32(header, rate * channels * 4u);
  PutU16(header, static_cast<std::uint16_t>(channels * 4));
  PutU16(header, 32);
  PutU16(header, 0);  // no extension
  // Formats other than PCM carry a fact chunk, which gives the samples per channel.
  header += "fact";
  PutU32(header, 4);
  PutU32(header, static_cast<std::uint32_t>(frames));
  header += "data";
  PutU32(header, dataBytes);
  return header;
}

ResultCode WriteWav(const ExportPlan& plan, const ExportTable& table, Progress& progress, std::string& message) {
  const auto channels = static_cast<std::uint16_t>(table.channels.size());
  OutputFile file(plan.folder, WavName(plan, table));
  if (kHeaderBytes + table.time.count * channels * 4 > 0xFFFFFFFFull) {
    message = file.FinalPath() + " would hold more than a WAVE file can (4 GiB); choose fewer rows with --from and "
                                 "--to, fewer --channels, or --format npz";
    return RC_WRITE_FAILED;
  }
  const auto failed = [&] {
    message = file.FailureText();
    return RC_WRITE_FAILED;
  };
  // The header goes out with its final sizes, taken from the plan, and is not patched later; the
  // rows streamed below must therefore add up to time.count.
  if (!file.Open() || !file.Write(WaveHeader(channels,
                                                         static_cast<std::uint32_t>(WholeSampleRate(
                                                             TableInterval(plan, table), 0xFFFFFFFFu)),
                                                         table.time.count))) {
    return failed();
  }
  std::vector<float> samples;
  bool written = true;
  const ResultCode code = StreamRows(plan, table.group, table.channels, table.time,
                                     [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows,
                                         std::span<const double>) {
                                       // One buffer is reused from piece to piece. The piece keeps
                                       // a column per channel, its wanted rows starting at
                                       // `first`, while WAVE wants frames: with two channels, row
                                       // 3 of channel 1 goes to index 3 * 2 + 1 = 7.
                                       samples.resize(rows * channels);
                                       for (std::size_t c = 0; c < channels; ++c) {
                                         const auto values = piece.columns[c].values;
                                         for (std::size_t i = 0; i < rows; ++i) {
                                           samples[i * channels + c] = static_cast<float>(values[first + i]);
                                         }
                                       }
                                       progress.Add(rows);
                                       written = file.Write(samples.data(), samples.size() * sizeof(float));
                                       return written;
                                     },
                                     capture::SampleParts::Values);
  if (code != RC_OK) return code;
  if (!written) return failed();
  return plan.outputs->Add(file, message) ? RC_OK : RC_WRITE_FAILED;
}

}  // namespace

std::vector<std::string> WavFileNames(const ExportPlan& plan) {
  std::vector<std::string> names;
  for (const ExportTable& table : plan.tables) {
    if (IsSound(plan, table)) names.push_back(WavName(plan, table));
  }
  return names;
}

// Stops at the first table that fails; files completed before it stay registered in plan.outputs.
// A plan without analog or math tables writes nothing and gives RC_OK.
ResultCode WriteWavFiles(const ExportPlan& plan, Progress& progress, std::string& message) {
  for (const ExportTable& table : plan.tables) {
    if (!IsSound(plan, table)) continue;
    if (const ResultCode code = WriteWav(plan, table, progress, message); code != RC_OK) return code;
  }
  return RC_OK;
}

}  // namespace exports
