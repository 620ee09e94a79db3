/*
 * Encodes a sample log as a header followed by fixed-size blocks, one per channel in each frame,
 * and builds demo logs to encode. The header's counts are copied as given, but the channel count
 * also decides how many blocks each frame gets. The demo builders make full frames first and then
 * shorten the last one's stated length to fit a point count.
 */
#include <cmath>

#include "samples.h"

namespace {

constexpr std::size_t kHeaderBytes = 1664;
// 60 header bytes and 2500 one-byte codes fill a block exactly.
constexpr std::size_t kBlockBytes = 2560;
constexpr std::size_t kBlockHeaderBytes = 60;
constexpr std::size_t kSamplesPerBlock = 2500;

void PutField(ByteWriter& w, std::size_t offset, const std::string& text, std::size_t fieldBytes) {
  w.PutText(offset, text.substr(0, fieldBytes));
}

// Offsets are relative to the channel's slot. Four slots of 256 bytes from 640 end at 1664, the
// header's size.
void PutChannel(ByteWriter& w, std::size_t at, const SampleLogChannelSetup& channel) {
  w.PutI32(at, channel.enabled);
  w.PutF64(at + 16, channel.verticalScale);
  w.PutF64(at + 24, channel.verticalOffset);
  w.PutF64(at + 32, channel.codeStep);
  w.PutI32(at + 40, channel.centreCode);
  PutField(w, at + 48, channel.verticalUnits, 8);
}

void AppendFrame(Bytes& bytes, const SampleLogFrame& frame, std::size_t blocks) {
  for (std::size_t l = 0; l < blocks; ++l) {
    const std::size_t start = bytes.size();
    bytes.resize(start + kBlockBytes, 0);
    // Taken only after the resize, which may move the buffer; a pointer from an earlier round must
    // not be reused.
    std::uint8_t* block = bytes.data() + start;
    for (int i = 0; i < 4; ++i) {
      // Every block of a frame repeats the frame's first sample and sample count, low byte first.
      block[8 + i] = static_cast<std::uint8_t>(frame.firstSample >> (8 * i));
      block[24 + i] = static_cast<std::uint8_t>(frame.sampleCount >> (8 * i));
    }
    // A channel without codes still gets its block, with zero samples, so later blocks keep their
    // places.
    if (l >= frame.blockCodes.size()) continue;
    const Bytes& codes = frame.blockCodes[l];
    const std::size_t count = codes.size() < kSamplesPerBlock ? codes.size() : kSamplesPerBlock;
    for (std::size_t i = 0; i < count; ++i) block[kBlockHeaderBytes + i] = codes[i];
  }
}

}  // namespace

Bytes SampleLogBytes(const SampleLog& log) {
  ByteWriter w;
  w.PutU8(kHeaderBytes - 1, 0);
  PutField(w, 0, log.magic, 8);
  w.PutI32(8, log.fileVersion);
  PutField(w, 12, log.modelNumber, 32);
  PutField(w, 44, log.serialNumber, 32);
  PutField(w, 76, log.softwareVersion, 32);
  w.PutI32(128, log.channelCount);
  w.PutU32(132, log.frameCount);
  w.PutF64(144, log.sampleRate);
  w.PutI32(160, log.pointCount);
  w.PutI32(168, log.dataOffset);
  for (std::size_t i = 0; i < log.startTime.size(); ++i) w.PutI32(204 + 4 * i, log.startTime[i]);
  for (std::size_t k = 0; k < 4; ++k) PutChannel(w, 640 + 256 * k, log.channels[k]);
  // Testing the sign first keeps a negative offset from becoming a huge size. Only a larger offset
  // pads: 2000 adds 336 zero bytes, while 1000 leaves the frames at 1664.
  if (log.dataOffset > 0 && static_cast<std::size_t>(log.dataOffset) > kHeaderBytes) {
    w.bytes.resize(static_cast<std::size_t>(log.dataOffset), 0);
  }
  // A negative count gives no blocks rather than a huge number of them.
  const std::size_t blocks = log.channelCount > 0 ? static_cast<std::size_t>(log.channelCount) : 0;
  w.bytes.reserve(w.bytes.size() + log.frames.size() * blocks * kBlockBytes);
  for (const SampleLogFrame& frame : log.frames) AppendFrame(w.bytes, frame, blocks);
  return w.bytes;
}

SampleLog DemoSampleLog(std::uint32_t channels, std::uint32_t frames) {
  static const char* const kUnits[4] = {"V", "V", "A", "V"};
  SampleLog log;
  log.modelNumber = "TW-2204";
  log.serialNumber = "TW00017";
  log.softwareVersion = "3.5.0";
  log.startTime = {2021, 3, 9, 14, 5, 7, 300};
  log.sampleRate = 1e6;
  const std::uint32_t enabled = channels > 4 ? 4 : channels;
  log.channelCount = static_cast<std::int32_t>(enabled);
  log.frameCount = frames;
  log.pointCount = static_cast<std::int32_t>(static_cast<std::uint64_t>(frames) * kSamplesPerBlock);
  std::vector<Bytes> codes;
  for (std::uint32_t k = 0; k < enabled; ++k) {
    SampleLogChannelSetup& channel = log.channels[k];
    channel.enabled = 1;
    channel.verticalScale = 0.5 * (k + 1);
    channel.verticalOffset = 0.1 * k;
    channel.codeStep = channel.verticalScale / 25.0;
    channel.verticalUnits = kUnits[k];
    // Whole cycles per block (2, 3, 4, 5) let the sine run on smoothly from frame to frame, as
    // each frame reuses these codes. Amplitudes of 40 to 100 stay within a byte.
    codes.push_back(SineCodes8(kSamplesPerBlock, 2.0 + k, 40 + 20 * static_cast<int>(k)));
  }
  log.frames.reserve(frames);
  for (std::uint32_t f = 0; f < frames; ++f) {
    // First samples advance by 2500: 0, 2500, 5000.
    log.frames.push_back({static_cast<std::uint32_t>(f * kSamplesPerBlock), kSamplesPerBlock, codes});
  }
  return log;
}

SampleLog DemoSampleLogOfPoints(std::uint32_t channels, std::uint32_t points) {
  // Rounds up: 5000 points take 2 frames, 5001 take 3. Zero points still give one frame, so that
  // back() below has an element.
  const std::uint32_t frames =
      points == 0 ? 1 : static_cast<std::uint32_t>((points + kSamplesPerBlock - 1) / kSamplesPerBlock);
  SampleLog log = DemoSampleLog(channels, frames);
  // For 5001 points the last frame states 1 sample, for 0 points none. Its blocks still hold all
  // 2500 codes; only the count tells how many belong to the log.
  log.frames.back().sampleCount = static_cast<std::uint32_t>(points - (frames - 1) * kSamplesPerBlock);
  log.pointCount = static_cast<std::int32_t>(points);
  return log;
}
