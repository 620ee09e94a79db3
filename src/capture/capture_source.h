// What the capture model's facts and its stream share: the input opened once
// with its header decoded, and the walk over a sample log's frames. Internal
// to src/capture and its callers that keep a reader open.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "waveform/conversion_options.h"
#include "capture/recognise.h"
#include "base/result_code.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "platform/platform.h"
#include "waveform/decoded_waveform.h"
#include "waveform/waveform_input.h"

namespace capture {

// An input opened once: what it is, the open file, and its header decoded as
// its family's converter decodes it. Every read of the model goes through it;
// streams on two threads at once read it with positioned reads and change
// nothing in it. The blocks point into the waveform: a reader stays where it
// is made.
struct CaptureReader {
  InputKind kind;       // the family and layout; code: RC_OK, or why the input is refused
  WaveformInput input;  // the open file and its size (closed again for a capture header cut short)
  ResultCode code = RC_OK;  // the refusal's code, else the header read's
  // A capture's header, with its blocks in file order.
  DecodedWaveform waveform;
  std::vector<BlockRead> blocks;
  std::uint64_t headerBytes = 0;
  // A log's header.
  MeasureLogHeader measureLog{};
  SampleLogHeader sampleLog{};
  // The whole file, read at once when it is small: the streams of a small
  // capture then read memory, not the file, piece by piece.
  std::vector<std::uint8_t> held;
  bool holdsFile = false;
  static constexpr std::uint64_t kHeldFileBytes = 256 << 10;

  CaptureReader() = default;
  CaptureReader(const CaptureReader&) = delete;
  CaptureReader& operator=(const CaptureReader&) = delete;

  std::FILE* File() const { return input.file; }
  // Reads up to `size` bytes at `offset` into `target`; returns how many
  // were read (fewer at the end of the file).
  std::size_t ReadAt(std::uint64_t offset, void* target, std::size_t size) const {
    if (size == 0) return 0;  // an empty target may have no storage at all
    if (!holdsFile) return platform::ReadAt(input.file, offset, target, size);
    if (offset >= held.size()) return 0;
    const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(size, held.size() - offset));
    std::memcpy(target, held.data() + offset, got);
    return got;
  }
  // Where the block of `target` starts in the file; 0 when it has none.
  std::uint64_t BlockOffset(const SampleBlock* target) const {
    std::uint64_t offset = headerBytes;
    for (const BlockRead& block : blocks) {
      if (block.target == target) return offset;
      offset += block.size;
    }
    return 0;
  }
};

// Opens `path` (the one open of the input), recognises it and reads its
// header. Throws std::bad_alloc as operator new does.
std::unique_ptr<CaptureReader> OpenCaptureReader(const char* path);

}  // namespace capture

namespace capture::detail {

// Frames of a sample log read at once.
inline constexpr std::size_t kFrameReadBytes = std::size_t{1} << 20;

// The screen geometry the conversion job gives the legacy layout.
inline ConversionOptions JobOptions() { return ConversionOptions{7, 25, {}, {}, {}}; }

// Blocks per frame that the conversion reads: channelCount, when the
// descriptors have that many columns; else none.
inline std::uint32_t BlocksPerFrame(const SampleLogHeader& header) {
  int columns = 0;
  for (const SampleLogChannel& channel : header.channels) columns += HasColumn(channel);
  const bool plausible = header.channelCount >= 0 && header.channelCount <= columns;
  return plausible ? static_cast<std::uint32_t>(header.channelCount) : 0;
}

// The bytes of one frame: a block per channel the conversion reads.
inline std::uint64_t FrameBytes(const SampleLogHeader& header) {
  return std::uint64_t{BlocksPerFrame(header)} * kSampleLogBlockBytes;
}

// Reads `bytes` bytes at `offset` into `raw`; false when the file holds fewer.
inline bool ReadBytes(const CaptureReader& reader, std::uint64_t offset, std::size_t bytes,
                      std::vector<std::uint8_t>& raw) {
  if (raw.size() < bytes) raw.resize(bytes);
  return reader.ReadAt(offset, raw.data(), bytes) == bytes;
}

// Visits the frames of a sample log in order: visit(frame) with each frame's
// bytes; false from visit stops. RC_READ_FAILED when a frame is cut short.
template <typename Visit>
ResultCode ForEachFrame(const CaptureReader& file, const SampleLogHeader& header, std::uint64_t frameBytes,
                        std::vector<std::uint8_t>& chunk, Visit visit) {
  if (header.dataOffset < 0) return RC_READ_FAILED;
  if (frameBytes == 0) return header.frameCount == 0 ? RC_OK : RC_BAD_WAVEFORM_PARAMETER;
  const std::uint64_t framesPerRead = std::max<std::uint64_t>(1, kFrameReadBytes / frameBytes);
  for (std::uint64_t frame = 0; frame < header.frameCount;) {
    const std::uint64_t count = std::min<std::uint64_t>(framesPerRead, header.frameCount - frame);
    const std::uint64_t offset = static_cast<std::uint64_t>(header.dataOffset) + frame * frameBytes;
    if (!ReadBytes(file, offset, static_cast<std::size_t>(count * frameBytes), chunk)) return RC_READ_FAILED;
    for (std::uint64_t f = 0; f < count; ++f) {
      if (!visit(chunk.data() + f * frameBytes)) return RC_OK;
    }
    frame += count;
  }
  return RC_OK;
}

}  // namespace capture::detail
