// The reading half of every layout reader's contract: report progress 0, open
// the capture, read its fixed header and the blocks the header announces.
//
// A capture shorter than its header, or than the header plus every block it
// announces, is refused with RC_READ_FAILED before any block is allocated, so
// no allocation is larger than the file can justify.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "waveform/conversion_options.h"
#include "base/result_code.h"
#include "waveform/decoded_waveform.h"
#include "waveform/waveform.h"

struct WaveformInput {
  std::FILE* file = nullptr;
  std::uint64_t size = 0;     // bytes in the file
  std::uint64_t consumed = 0; // bytes read so far
  WaveformInput() = default;
  WaveformInput(const WaveformInput&) = delete;
  WaveformInput& operator=(const WaveformInput&) = delete;
  ~WaveformInput();
  void Close();
};

// One block to read: `size` bytes into `target`.
struct BlockRead {
  SampleBlock* target;
  std::uint64_t size;
};

// ReportProgress(0), then open the file; "open bin file error" and
// RC_OPEN_FAILED when it cannot be opened.
ResultCode OpenWaveformInput(const char* path, WaveformInput& input);
// Opens the file and measures it, nothing else; false when it cannot be opened.
bool OpenCaptureFile(const char* path, WaveformInput& input);

// Reads the fixed header; RC_READ_FAILED when the file is shorter.
ResultCode ReadWaveformHeader(WaveformInput& input, std::span<std::uint8_t> header);

// Reads the blocks that follow, in order. RC_READ_FAILED when the file cannot
// hold them all or a block is larger than a 32-bit size describes (a doubled
// record length past that range); RC_MALLOC_FAILED ("malloc error") when
// they cannot be allocated. All blocks share one buffer. Each block read is announced as "len = N". The input is closed
// on return, whatever the result.
ResultCode ReadWaveformBlocks(WaveformInput& input, std::span<const BlockRead> blocks);

// Whether the rest of the file holds every block, each of a size a 32-bit
// length describes.
bool BlocksFitTheFile(const WaveformInput& input, std::span<const BlockRead> blocks);

// Rows that no sample block backs (the padding rows a math file gets from a
// channel without samples, the time-only rows of a digital group without
// lines) are allowed up to one per byte of the file: a small file cannot make
// the writer produce billions of rows. Readers refuse a file beyond that as
// short input.
inline bool FileBacksRows(const WaveformInput& input, std::uint64_t rows) { return rows <= input.size; }

// The first half of a layout reader: reads the layout's fixed header from the
// open input, fills every field of `waveform` but the sample blocks, and lists
// the blocks to read in file order (their targets in `waveform`, which must
// stay where it is). RC_READ_FAILED, with the input closed, for a header cut
// short, or for rows the file cannot back (`waveform` is then filled all the
// same); the blocks' fit is checked when they are read. Nothing is reported
// or printed.
using WaveformHeaderDecoder = ResultCode (*)(WaveformInput& input, const ConversionOptions& options,
                                             DecodedWaveform& waveform, std::vector<BlockRead>& blocks);
ResultCode DecodeLegacyHeader(WaveformInput& input, const ConversionOptions& options, DecodedWaveform& waveform,
                              std::vector<BlockRead>& blocks);
ResultCode DecodeVersion2Header(WaveformInput& input, const ConversionOptions& options, DecodedWaveform& waveform,
                                std::vector<BlockRead>& blocks);
ResultCode DecodeVersion3Header(WaveformInput& input, const ConversionOptions& options, DecodedWaveform& waveform,
                                std::vector<BlockRead>& blocks);
ResultCode DecodeMarkedHeader(WaveformInput& input, const ConversionOptions& options, DecodedWaveform& waveform,
                              std::vector<BlockRead>& blocks);
WaveformHeaderDecoder HeaderDecoderOf(WaveformLayout layout);

// The whole of a layout reader: progress 0, open, decode the header, read the
// blocks, close, and hand the capture to `writer` (WriteWaveformCsv when null).
ResultCode ReadWaveformWith(const char* path, ConversionOptions& options, WaveformHeaderDecoder decode,
                            WaveformWriter writer);
