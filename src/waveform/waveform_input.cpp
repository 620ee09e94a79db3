#include "waveform/waveform_input.h"

#include <atomic>
#include <new>
#include <string>

#include "base/diagnostics.h"
#include "base/status.h"
#include "platform/platform.h"
#include "platform/shared_work.h"
#include "text/number_text.h"
#include "waveform/layouts.h"

WaveformInput::~WaveformInput() { Close(); }

void WaveformInput::Close() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
}

namespace {

// From this size on, a read goes on two threads in parts of a megabyte: each
// core then copies part of the bytes and clears part of the fresh pages they
// land in.
constexpr std::uint64_t kSharedReadBytes = std::uint64_t{1} << 20;

// Reads `size` bytes from byte `offset` of the file; returns how many of them,
// from the first, were read.
std::uint64_t ReadRegion(std::FILE* file, std::uint64_t offset, std::uint8_t* target, std::uint64_t size) {
  if (size < kSharedReadBytes) return platform::ReadAt(file, offset, target, static_cast<std::size_t>(size));
  std::atomic<std::uint64_t> firstShortEnd{size};  // where the first part read short stopped
  platform::ShareWork(static_cast<std::int64_t>(size), static_cast<std::int64_t>(kSharedReadBytes),
                      [&](std::int64_t begin, std::int64_t end) {
                        const auto first = static_cast<std::uint64_t>(begin);
                        const auto want = static_cast<std::size_t>(end - begin);
                        const std::size_t got = platform::ReadAt(file, offset + first, target + first, want);
                        if (got == want) return;
                        std::uint64_t shortEnd = firstShortEnd.load();
                        while (first + got < shortEnd && !firstShortEnd.compare_exchange_weak(shortEnd, first + got)) {
                        }
                      });
  return firstShortEnd.load();
}

}  // namespace

bool OpenCaptureFile(const char* path, WaveformInput& input) {
  input.Close();
  input.file = platform::OpenInput(path);
  if (input.file == nullptr) return false;
  input.size = platform::FileBytes(input.file);
  input.consumed = 0;
  return true;
}

ResultCode OpenWaveformInput(const char* path, WaveformInput& input) {
  ReportProgress(0.0f);
  if (!OpenCaptureFile(path, input)) {
    Diagnostic("open bin file error\n");
    return RC_OPEN_FAILED;
  }
  return RC_OK;
}

bool BlocksFitTheFile(const WaveformInput& input, std::span<const BlockRead> blocks) {
  std::uint64_t available = input.size - input.consumed;
  for (const BlockRead& block : blocks) {
    if (block.size > UINT32_MAX || block.size > available) return false;
    available -= block.size;
  }
  return true;
}

ResultCode ReadWaveformWith(const char* path, ConversionOptions& options, WaveformHeaderDecoder decode,
                            WaveformWriter writer) {
  WaveformInput input;
  if (const ResultCode code = OpenWaveformInput(path, input); code != RC_OK) return code;
  DecodedWaveform waveform;
  std::vector<BlockRead> blocks;
  if (const ResultCode code = decode(input, options, waveform, blocks); code != RC_OK) return code;
  if (const ResultCode code = ReadWaveformBlocks(input, blocks); code != RC_OK) return code;
  return WriteDecodedWaveform(waveform, options, path, writer);
}

WaveformHeaderDecoder HeaderDecoderOf(WaveformLayout layout) { return LayoutInfo(layout).decodeHeader; }

ResultCode ReadWaveformHeader(WaveformInput& input, std::span<std::uint8_t> header) {
  // Read at its offset, past the stream's buffer: no second read of a small file's bytes.
  if (input.size < header.size() || platform::ReadAt(input.file, 0, header.data(), header.size()) != header.size()) {
    input.Close();
    return RC_READ_FAILED;
  }
  input.consumed = header.size();
  return RC_OK;
}

ResultCode ReadWaveformBlocks(WaveformInput& input, std::span<const BlockRead> blocks) {
  if (!BlocksFitTheFile(input, blocks)) {
    input.Close();
    return RC_READ_FAILED;
  }
  std::uint64_t total = 0;
  for (const BlockRead& block : blocks) total += block.size;
  // Every block in one buffer: one request for memory, in large pages.
  SampleBuffer buffer;
  try {
    buffer = AllocateSampleBuffer(static_cast<std::size_t>(total));
  } catch (const std::bad_alloc&) {
    Diagnostic("malloc error\n");
    input.Close();
    return RC_MALLOC_FAILED;
  }
  // The blocks lie one after another in the file.
  const std::uint64_t read = ReadRegion(input.file, input.consumed, buffer.get(), total);
  std::size_t offset = 0;
  for (const BlockRead& block : blocks) {
    const auto size = static_cast<std::size_t>(block.size);
    *block.target = SampleBlock(buffer, offset, size);
    offset += size;
    if (offset > read) {
      input.Close();
      return RC_READ_FAILED;
    }
    input.consumed += block.size;
    Diagnostic("len = " + numtext::IntText(static_cast<std::int64_t>(block.size)) + "\n");
  }
  input.Close();
  return RC_OK;
}
