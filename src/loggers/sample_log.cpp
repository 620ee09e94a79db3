#include "loggers/sample_log.h"

#include <array>

#include "loggers/sample_time.h"
#include "base/byte_order.h"

namespace {

constexpr std::size_t kHeaderBytes = 1664;
constexpr std::uint32_t kRawCapacity = 1048576;
constexpr std::uint32_t kTextCapacity = 33554432;

// Byte offsets of the header fields.
enum : std::size_t {
  kChannelCount = 128,
  kFrameCount = 132,
  kCarriedBeforeRate = 136,
  kSampleRate = 144,
  kCarriedAfterRate = 152,
  kPointCount = 160,
  kCarriedWithPoints = 164,
  kDataOffset = 168,
  kCarriedWords = 172,
  kStartTime = 204,
  kFirstChannel = 640,
  kChannelStride = 256,
};

// Offsets within a channel descriptor.
enum : std::size_t {
  kEnabled = 0,
  kCarried = 4,
  kVerticalScale = 16,
  kVerticalOffset = 24,
  kCodeStep = 32,
  kCentreCode = 40,
  kCarriedAfterCentre = 44,
  kVerticalUnits = 48,
};

// A frame: one block per enabled channel; only the first block's header counts.
constexpr std::uint32_t kBlockBytes = kSampleLogBlockBytes;
constexpr std::size_t kBlockHeaderBytes = kSampleLogBlockHeaderBytes;
constexpr std::size_t kFirstSampleIndex = kSampleLogFirstSampleIndex;
constexpr std::uint32_t kMaxSamplesPerFrame = kSampleLogMaxSamplesPerFrame;

std::size_t ChannelAt(int k) { return kFirstChannel + kChannelStride * static_cast<std::size_t>(k); }

int CountChannelsEqualToOne(const std::uint8_t* bytes) {
  int count = 0;
  for (int k = 0; k < kSampleLogChannels; ++k) count += platform::LoadI32(bytes, ChannelAt(k) + kEnabled) == 1;
  return count;
}

SampleLogChannel LoadChannel(const std::uint8_t* bytes, std::size_t at) {
  SampleLogChannel channel;
  channel.enabled = platform::LoadI32(bytes, at + kEnabled);
  std::memcpy(channel.carried, bytes + at + kCarried, sizeof channel.carried);
  channel.verticalScale = platform::LoadF64(bytes, at + kVerticalScale);
  channel.verticalOffset = platform::LoadF64(bytes, at + kVerticalOffset);
  channel.codeStep = platform::LoadF64(bytes, at + kCodeStep);
  channel.centreCode = platform::LoadI32(bytes, at + kCentreCode);
  std::memcpy(channel.carriedAfterCentre, bytes + at + kCarriedAfterCentre, sizeof channel.carriedAfterCentre);
  std::memcpy(channel.verticalUnits, bytes + at + kVerticalUnits, sizeof channel.verticalUnits);
  return channel;
}

void LoadHeader(const std::uint8_t* bytes, SampleLogHeader& header) {
  LoadLoggerIdentity(bytes, header);
  header.channelCount = platform::LoadI32(bytes, kChannelCount);
  header.frameCount = platform::LoadU32(bytes, kFrameCount);
  header.carriedBeforeRate = platform::LoadF64(bytes, kCarriedBeforeRate);
  header.sampleRate = platform::LoadF64(bytes, kSampleRate);
  header.carriedAfterRate = platform::LoadF64(bytes, kCarriedAfterRate);
  header.pointCount = platform::LoadI32(bytes, kPointCount);
  header.carriedWithPoints = platform::LoadI32(bytes, kCarriedWithPoints);
  header.dataOffset = platform::LoadI32(bytes, kDataOffset);
  for (int j = 0; j < 8; ++j) {
    header.carriedWords[j] = platform::LoadI32(bytes, kCarriedWords + 4 * static_cast<std::size_t>(j));
  }
  header.startTime = LoadLogTime(bytes, kStartTime);
  for (int k = 0; k < kSampleLogChannels; ++k) header.channels[k] = LoadChannel(bytes, ChannelAt(k));
}

template <typename AppendCell>
void AppendChannelLine(TextBuffer& text, const SampleLogHeader& header, const char* label, AppendCell appendCell) {
  TextBufferAppend(text, label);
  for (int k = 0; k < kSampleLogChannels; ++k) {
    if (HasColumn(header.channels[k])) appendCell(k, header.channels[k]);
  }
  TextBufferAppend(text, "\n");
}

void AppendHeaderLines(TextBuffer& text, const SampleLogHeader& header) {
  AppendIdentityLines(text, "Sample logger", header);
  AppendTimeLine(text, "Start Time,", header.startTime);
  TextBufferAppend(text, "Sample Interval,");
  AppendExpText(text, 1.0 / header.sampleRate, numtext::kExpPlain);
  TextBufferAppend(text, "\nNumber of Points,");
  AppendIntText(text, header.pointCount);
  TextBufferAppend(text, "\nNumber of channels,");
  AppendIntText(text, header.channelCount);
  TextBufferAppend(text, "\n");
  AppendChannelLine(text, header, "Source", [&](int k, const SampleLogChannel&) {
    TextBufferAppend(text, ",CH");
    AppendIntText(text, k + 1);
  });
  AppendChannelLine(text, header, "Vertical Scale", [&](int, const SampleLogChannel& channel) {
    TextBufferAppend(text, ",");
    AppendExpText(text, channel.verticalScale, numtext::kExpSigned);
  });
  AppendChannelLine(text, header, "Vertical Offset", [&](int, const SampleLogChannel& channel) {
    TextBufferAppend(text, ",");
    AppendExpText(text, channel.verticalOffset, numtext::kExpSigned);
  });
  AppendChannelLine(text, header, "Vertical Units", [&](int, const SampleLogChannel& channel) {
    TextBufferAppend(text, ",");
    AppendSlot(text, channel.verticalUnits);
  });
  AppendChannelLine(text, header, "Time", [&](int k, const SampleLogChannel&) {
    TextBufferAppend(text, ",CH");
    AppendIntText(text, k + 1);
    TextBufferAppend(text, " Value");
  });
}

// The cell ",%+8.6E" of every code of every enabled channel, made once: a
// value depends only on its code and its channel. Rows copy all 16 bytes of a
// cell and move on by its length.
struct CodeCell {
  char text[16];
  std::uint8_t length;
};
using ChannelCells = std::array<CodeCell, 256>;

// (code - centreCode) * codeStep - verticalOffset of the l-th enabled channel,
// for block l of every frame. The difference is taken in 64 bits, so no
// centre code can overflow it.
void FillCodeCells(const SampleLogHeader& header, std::array<ChannelCells, kSampleLogChannels>& cells) {
  std::size_t l = 0;
  for (const SampleLogChannel& channel : header.channels) {
    if (!HasColumn(channel)) continue;
    for (int code = 0; code < 256; ++code) {
      char scratch[numtext::kMaxNumberChars + 1];
      const char* end = WriteRowValue(scratch, SampleLogValue(static_cast<std::uint8_t>(code), channel));
      CodeCell& cell = cells[l][static_cast<std::size_t>(code)];
      cell.length = static_cast<std::uint8_t>(end - scratch);
      std::memcpy(cell.text, scratch, cell.length);
    }
    ++l;
  }
}

// Whether every cell of the first `blocks` channels has the usual length
// (no value is infinite or not a number): rows then step by that length
// without waiting for each cell's to be read.
bool AllCellsUsual(const std::array<ChannelCells, kSampleLogChannels>& cells, std::int32_t blocks) {
  for (std::int32_t l = 0; l < blocks && l < kSampleLogChannels; ++l) {
    for (const CodeCell& cell : cells[static_cast<std::size_t>(l)]) {
      if (cell.length != kRowValueChars) return false;
    }
  }
  return true;
}

// One row per valid sample of each frame: the time from the frame's first
// sample index, then the sample of every block. The number of blocks is a
// constant of each instance, so the cells of a row are copied unrolled. When
// the rows of a frame fit at their longest, they are put straight into the
// buffer and taken as appended at once.
template <std::size_t kBlocks, bool kUsualCells>
void AppendFrameRows(TextBuffer& text, SampleTimeWriter& times, const std::array<ChannelCells, kSampleLogChannels>& cells,
                     const std::uint8_t* frames, std::uint32_t count) {
  constexpr std::size_t kFrameBytes = kBlocks * kBlockBytes;
  for (std::uint32_t f = 0; f < count; ++f) {
    const std::uint8_t* frame = frames + f * kFrameBytes;
    const std::uint32_t first = platform::LoadU32(frame, kFirstSampleIndex);
    const std::uint32_t samples = FrameSampleCount(frame);
    const auto putRow = [&](char* at, std::uint32_t i) {
      at = times.Write(at, FrameSampleIndex(first, i));
      for (std::size_t l = 0; l < kBlocks; ++l) {
        const CodeCell& cell = cells[l][frame[l * kBlockBytes + kBlockHeaderBytes + i]];
        std::memcpy(at, cell.text, sizeof cell.text);
        at += kUsualCells ? kRowValueChars : cell.length;
      }
      *at++ = '\n';
      return at;
    };
    const std::uint32_t frameRoom = samples * LongestRow(kBlocks) + static_cast<std::uint32_t>(kLoggerRowChars);
    if (char* room = TextBufferRoom(text, frameRoom)) {
      char* at = room;
      for (std::uint32_t i = 0; i < samples; ++i) at = putRow(at, i);
      TextBufferCommit(text, static_cast<std::uint32_t>(at - room));
      continue;
    }
    for (std::uint32_t i = 0; i < samples; ++i) AppendRow(text, [&](char* at) { return putRow(at, i); });
  }
}

template <bool kUsualCells>
void AppendFrameRows(TextBuffer& text, std::int32_t blocks, SampleTimeWriter& times,
                     const std::array<ChannelCells, kSampleLogChannels>& cells, const std::uint8_t* frames,
                     std::uint32_t count) {
  switch (blocks) {
    case 1: return AppendFrameRows<1, kUsualCells>(text, times, cells, frames, count);
    case 2: return AppendFrameRows<2, kUsualCells>(text, times, cells, frames, count);
    case 3: return AppendFrameRows<3, kUsualCells>(text, times, cells, frames, count);
    case 4: return AppendFrameRows<4, kUsualCells>(text, times, cells, frames, count);
    default: return;  // no whole frame per chunk: never called
  }
}

}  // namespace

std::uint32_t FrameSampleCount(const std::uint8_t* frame) {
  const std::uint32_t samples = platform::LoadU32(frame, kSampleLogValidSamples);
  return samples > kMaxSamplesPerFrame ? kMaxSamplesPerFrame : samples;
}

void InitSampleLogHeader(SampleLogHeader& header) {
  SampleLogHeader cleared;
  for (int k = 0; k < kSampleLogChannels; ++k) {
    cleared.channels[k] = header.channels[k];
    cleared.channels[k].enabled = 0;
  }
  header = cleared;
}

ResultCode ReadSampleLogHeader(std::FILE* in, SampleLogHeader& header) {
  std::array<std::uint8_t, kHeaderBytes> bytes;
  if (const ResultCode code = ReadLoggerHeader(in, bytes, "SPLG"); code != RC_OK) return code;
  if (CountChannelsEqualToOne(bytes.data()) != platform::LoadI32(bytes.data(), kChannelCount)) {
    return RC_BAD_WAVEFORM_PARAMETER;
  }
  LoadHeader(bytes.data(), header);
  return RC_OK;
}

ResultCode WriteSampleLogCsv(const SampleLogHeader& header, std::FILE* out, std::FILE* in) {
  // A header whose count contradicts its descriptors never gets here; a
  // count from another caller that the descriptors cannot serve reads as no
  // whole frame per chunk.
  int columns = 0;
  for (const SampleLogChannel& channel : header.channels) columns += HasColumn(channel);
  const bool plausible = header.channelCount >= 0 && header.channelCount <= columns;
  LoggerCsvLayout layout;
  layout.dataOffset = header.dataOffset;
  layout.rawCapacity = kRawCapacity;
  layout.textCapacity = kTextCapacity;
  layout.unitCount = header.frameCount;
  layout.unitBytes = plausible ? static_cast<std::uint32_t>(header.channelCount) * kBlockBytes : 0;
  if (plausible) {
    layout.unitTextBound = std::uint64_t{kMaxSamplesPerFrame} * LongestRow(static_cast<std::uint32_t>(header.channelCount));
  }
  std::array<ChannelCells, kSampleLogChannels> cells{};
  FillCodeCells(header, cells);
  const bool usualCells = AllCellsUsual(cells, header.channelCount);
  return WriteLoggerCsv(
      out, in, layout, [&](TextBuffer& text) { AppendHeaderLines(text, header); },
      [&](const std::uint8_t* frames, std::uint32_t count, std::uint64_t, TextBuffer& text) {
        // A writer of its own for each part: parts may be built on two threads at once.
        SampleTimeWriter times(header.sampleRate);
        if (usualCells) AppendFrameRows<true>(text, header.channelCount, times, cells, frames, count);
        else AppendFrameRows<false>(text, header.channelCount, times, cells, frames, count);
      });
}

ResultCode ConvertSampleLog(const char* in, SampleLogHeader& header, const char* out) {
  return ConvertLoggerFile(
      in, out,
      [&](std::FILE* input) {
        // The seek to frames before the file's start fails at once: such a
        // log is refused before its output is opened.
        const ResultCode code = ReadSampleLogHeader(input, header);
        return code == RC_OK && header.dataOffset < 0 ? RC_READ_FAILED : code;
      },
      [&](std::FILE* input, std::FILE* output) { return WriteSampleLogCsv(header, output, input); });
}
