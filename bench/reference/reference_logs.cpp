/*
 * Turns the binary logs of two loggers into CSV text. Each convert function hands
 * ConvertLoggerFile one callback that reads the header and one that writes the CSV, with the
 * header shared between them. The writers put out the heading lines themselves and leave the data
 * to WriteChunks, which reads fixed-size units and calls back for the rows of each. A unit is one
 * record in the measure log and one frame, with a block per channel, in the sample log.
 */
#include "reference_logs.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "reference_text.h"

namespace {

using reference::AppendPrintf;

constexpr long kRecordsOffset = 2000;
// The two raw sizes are read buffers. They set how many units one chunk holds, and with that how
// often progress can be posted.
constexpr std::size_t kMeasureRawBytes = 1024;
constexpr std::size_t kSampleRawBytes = 1048576;
constexpr std::size_t kBlockBytes = 2560;

// Puts the value together from its lowest byte up, so 78 56 34 12 (hex) gives 0x12345678 whatever
// the byte order of the host or the alignment of the offset. Each byte is widened before the shift
// to keep the top one out of the sign bit of an int.
std::uint32_t U32At(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

float F32At(const std::uint8_t* bytes, std::size_t offset) {
  const std::uint32_t bits = U32At(bytes, offset);
  float value;
  // memcpy takes over the bit pattern unchanged; a cast would convert the number instead.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool Write(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

void AppendIdentity(std::string& text, const char* fileType, std::int32_t fileVersion, const char* model,
                    const char* serial, const char* software) {
  AppendPrintf(text, "File Type,%s\n", fileType);
  AppendPrintf(text, "File Version,%d\n", fileVersion);
  AppendPrintf(text, "Model Number,%s\n", model);
  AppendPrintf(text, "Serial Number,%s\n", serial);
  AppendPrintf(text, "Software Version,%s\n", software);
}

void AppendTime(std::string& text, const char* label, const LogTime& t) {
  // Seconds and milliseconds are joined and shown with one decimal: 5 s and 300 ms print as 05.3.
  AppendPrintf(text, "%s%04d-%02d-%02d %02d:%02d:%04.1f\n", label, t.year, t.month, t.day, t.hour, t.minute,
               static_cast<std::uint32_t>(t.second) + static_cast<std::uint32_t>(t.millisecond) / 1000.0);
}

// The chunk loop both loggers share: read `unitsPerChunk` units at a time,
// build their rows, write them, and post progress 0, each new permille and 1.
template <typename Rows>
ResultCode WriteChunks(std::FILE* out, std::FILE* in, std::uint64_t unitCount, std::size_t unitBytes,
                       std::size_t rawBytes, Rows rows) {
  // Only whole units fit in a chunk: 1024 bytes hold 85 records of 12 bytes, and 4 bytes stay
  // unused. An empty unit, or one larger than the buffer, gives 0 and is refused below, as the
  // loop could never advance. With no units at all even that is accepted, and the result is just
  // the heading.
  const std::size_t unitsPerChunk = unitBytes == 0 ? 0 : rawBytes / unitBytes;
  if (unitsPerChunk == 0 && unitCount > 0) return RC_BAD_WAVEFORM_PARAMETER;
  std::vector<std::uint8_t> raw(rawBytes);
  std::string text;
  ReportProgress(0.0f);
  std::uint64_t done = 0;
  std::uint64_t last = 0;
  while (done < unitCount) {
    const std::uint64_t n = unitCount - done < unitsPerChunk ? unitCount - done : unitsPerChunk;
    const std::size_t bytes = static_cast<std::size_t>(n) * unitBytes;
    // A file that ends early fails here, but the rows of the earlier chunks have already been
    // written.
    if (std::fread(raw.data(), 1, bytes, in) != bytes) return RC_READ_FAILED;
    text.clear();
    // The callback appends to `text` and gets the start of its unit together with the unit's
    // number in the whole log, not in the chunk.
    for (std::uint64_t k = 0; k < n; ++k) rows(text, raw.data() + k * unitBytes, done + k);
    if (!Write(out, text)) return RC_WRITE_FAILED;
    // Taken before `done` moves on, so it tells where this chunk began. With 2000 units in chunks
    // of 85, the second chunk posts 42 permille, or 0.042. The first chunk gives 0, equal to
    // `last`, so the opening 0 is not posted twice.
    const std::uint64_t permille = done * 1000 / unitCount;
    if (permille != last) {
      ReportProgress(static_cast<float>(static_cast<double>(permille) / 1000.0));
      last = permille;
    }
    done += n;
  }
  ReportProgress(1.0f);
  return RC_OK;
}

}  // namespace

ResultCode ReferenceWriteMeasureLogCsv(const MeasureLogHeader& h, std::FILE* out, std::FILE* in) {
  if (in == nullptr || out == nullptr) return RC_OPEN_FAILED;
  if (std::fseek(in, kRecordsOffset, SEEK_SET) != 0 || std::fseek(out, 0, SEEK_SET) != 0) return RC_READ_FAILED;
  std::string text;
  AppendIdentity(text, "MSLG", h.fileVersion, h.modelNumber, h.serialNumber, h.softwareVersion);
  AppendTime(text, "Start Time,", h.startTime);
  AppendTime(text, "Stop Time,", h.stopTime);
  AppendPrintf(text, "Log Interval,%.1fs\n", h.logIntervalMs / 1000.0);
  AppendPrintf(text, "Number of Points,%u\n", h.pointCount);
  AppendPrintf(text, "Number of Traces,%d\n", h.traceCount);
  const char* labels[] = {"Trace", "Log Source", "Measure Type", "Measure Source", "Unit", "Time"};
  // Writes the heading sideways: one line for each label, with a column for each enabled trace.
  for (int line = 0; line < 6; ++line) {
    text += labels[line];
    for (int k = 0; k < kMeasureLogTraces; ++k) {
      // Disabled traces get no column but keep their number, so with traces 1 and 3 enabled the
      // line reads "Trace 1,Trace 3".
      if (h.traceEnabled[k] == 0) continue;
      switch (line) {
        case 0: AppendPrintf(text, ",Trace %d", k + 1); break;
        case 1: AppendPrintf(text, ",%s", h.logSource[k]); break;
        case 2: AppendPrintf(text, ",%s", h.measureType[k]); break;
        case 3:
          AppendPrintf(text, ",%s", h.measureSource1[k]);
          // A second source is joined with a dash, and an empty one adds nothing.
          if (h.measureSource2[k][0] != '\0') AppendPrintf(text, "-%s", h.measureSource2[k]);
          break;
        case 4: AppendPrintf(text, ",%s", h.unit[k]); break;
        default: AppendPrintf(text, ",Trace %d Value", k + 1); break;
      }
    }
    text += "\n";
  }
  if (!Write(out, text)) return RC_WRITE_FAILED;
  // The values per record come from traceCount, the heading columns from the enabled flags. A
  // count out of range becomes 0, which WriteChunks refuses when there are points to read; the
  // heading is already written by then.
  const bool plausible = h.traceCount >= 0 && h.traceCount <= kMeasureLogTraces;
  const std::size_t values = plausible ? static_cast<std::size_t>(h.traceCount) : 0;
  return WriteChunks(out, in, h.pointCount, values * 4, kMeasureRawBytes,
                     [&](std::string& rows, const std::uint8_t* record, std::uint64_t r) {
                       // The time follows from the record number: record 3 at an interval of 500
                       // ms is 1.5 s, printed as +1.500000E+00. `r` has 64 bits, so long logs do
                       // not overflow the product.
                       AppendPrintf(rows, "%+8.6E", static_cast<double>(r * h.logIntervalMs) / 1000.0);
                       for (std::size_t j = 0; j < values; ++j) {
                         AppendPrintf(rows, ",%+8.6E", static_cast<double>(F32At(record, 4 * j)));
                       }
                       rows += "\n";
                     });
}

ResultCode ReferenceWriteSampleLogCsv(const SampleLogHeader& h, std::FILE* out, std::FILE* in) {
  if (in == nullptr || out == nullptr) return RC_OPEN_FAILED;
  if (std::fseek(in, h.dataOffset, SEEK_SET) != 0 || std::fseek(out, 0, SEEK_SET) != 0) return RC_READ_FAILED;
  std::string text;
  AppendIdentity(text, "Sample logger", h.fileVersion, h.modelNumber, h.serialNumber, h.softwareVersion);
  AppendTime(text, "Start Time,", h.startTime);
  AppendPrintf(text, "Sample Interval,%8.6E\n", 1.0 / h.sampleRate);
  AppendPrintf(text, "Number of Points,%d\n", h.pointCount);
  AppendPrintf(text, "Number of channels,%d\n", h.channelCount);
  // `columns` and `numbers` run in parallel over the enabled channels. The pointers lead into `h`,
  // which must outlive the chunk loop below.
  std::vector<const SampleLogChannel*> columns;
  std::vector<int> numbers;
  for (int k = 0; k < kSampleLogChannels; ++k) {
    if (h.channels[k].enabled == 0) continue;
    columns.push_back(&h.channels[k]);
    numbers.push_back(k + 1);
  }
  text += "Source";
  for (const int number : numbers) AppendPrintf(text, ",CH%d", number);
  text += "\nVertical Scale";
  for (const SampleLogChannel* c : columns) AppendPrintf(text, ",%+8.6E", c->verticalScale);
  text += "\nVertical Offset";
  for (const SampleLogChannel* c : columns) AppendPrintf(text, ",%+8.6E", c->verticalOffset);
  text += "\nVertical Units";
  // The precision reads at most 8 characters, so a unit name that fills 8 bytes needs no
  // terminator.
  for (const SampleLogChannel* c : columns) AppendPrintf(text, ",%.8s", c->verticalUnits);
  text += "\nTime";
  for (const int number : numbers) AppendPrintf(text, ",CH%d Value", number);
  text += "\n";
  if (!Write(out, text)) return RC_WRITE_FAILED;
  // The count may not exceed the enabled channels, because the row callback uses each block number
  // as an index into `columns`.
  const bool plausible = h.channelCount >= 0 && static_cast<std::size_t>(h.channelCount) <= columns.size();
  const std::size_t blocks = plausible ? static_cast<std::size_t>(h.channelCount) : 0;
  // With two channels a frame takes 5120 bytes, so one read brings in up to 204 frames.
  return WriteChunks(out, in, h.frameCount, blocks * kBlockBytes, kSampleRawBytes,
                     [&](std::string& rows, const std::uint8_t* frame, std::uint64_t) {
                       // The first index and the sample count are taken from the frame's first
                       // block and applied to all its channels.
                       const std::uint32_t first = U32At(frame, 8);
                       std::uint32_t count = U32At(frame, 24);
                       // The codes start at byte 60 of a block of 2560 bytes, so 2500 is the most
                       // it can hold. A larger count would read into the next block or past the
                       // buffer.
                       if (count > 2500) count = 2500;
                       for (std::uint32_t i = 0; i < count; ++i) {
                         const auto index = static_cast<std::uint32_t>(first + i);  // wraps as the frames' indices do
                         AppendPrintf(rows, "%+8.6E", static_cast<double>(index) / h.sampleRate);
                         for (std::size_t l = 0; l < blocks; ++l) {
                           // Steps over whole blocks to the channel, then over the 60 bytes before
                           // its codes: sample 5 of the second channel is at 2560 + 60 + 5 = 2625.
                           const int code = frame[l * kBlockBytes + 60 + i];
                           const SampleLogChannel& c = *columns[l];
                           // Code 178 with centre 128, step 0.02 and offset 0.5 gives 50 * 0.02 -
                           // 0.5 = 0.5. The 64-bit subtraction keeps an extreme centre from
                           // overflowing.
                           AppendPrintf(rows, ",%+8.6E",
                                        static_cast<double>(std::int64_t{code} - c.centreCode) * c.codeStep -
                                            c.verticalOffset);
                         }
                         rows += "\n";
                       }
                     });
}

// Both callbacks hold the same header by reference: the first fills it and the second writes from
// it, so the reading has to come first.
ResultCode ReferenceConvertMeasureLog(const char* in, const char* out) {
  MeasureLogHeader header;
  InitMeasureLogHeader(header);
  return ConvertLoggerFile(
      in, out, [&](std::FILE* input) { return ReadMeasureLogHeader(input, header); },
      [&](std::FILE* input, std::FILE* output) { return ReferenceWriteMeasureLogCsv(header, output, input); });
}

ResultCode ReferenceConvertSampleLog(const char* in, const char* out) {
  SampleLogHeader header;
  InitSampleLogHeader(header);
  return ConvertLoggerFile(
      in, out, [&](std::FILE* input) { return ReadSampleLogHeader(input, header); },
      [&](std::FILE* input, std::FILE* output) { return ReferenceWriteSampleLogCsv(header, output, input); });
}
