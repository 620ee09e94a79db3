// What the measurement-log and sample-log converters share: the time record
// and the identity fields at the start of both headers, the converter frame
// that opens the two files, the header lines built from those fields, and the
// CSV writer's chunk loop with its progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>

#include "base/result_code.h"
#include "loggers/text_buffer.h"
#include "base/byte_order.h"
#include "text/number_text.h"

// A time as both logger headers store it: seven int32 values, 28 bytes.
struct LogTime {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int32_t millisecond = 0;
};

LogTime LoadLogTime(const std::uint8_t* bytes, std::size_t offset);

// The identity fields, at the same offsets in both headers.
enum : std::size_t {
  kLoggerMagicBytes = 8,
  kLoggerFileVersion = 8,
  kLoggerModelNumber = 12,
  kLoggerSerialNumber = 44,
  kLoggerSoftwareVersion = 76,
  kLoggerIdentityTextBytes = 32,  // in the file; the header record holds 64
  kLoggerIdentitySlotBytes = 64,
};

// The magic of a logger file: the four letters, then a NUL; the last three
// of the eight bytes do not count.
bool HasLoggerMagic(const std::uint8_t* head, const char* magic);

// Copies a NUL-padded text field of `fieldBytes` into a wider slot and clears
// the rest, so the slot always ends in a terminator.
template <std::size_t N>
void LoadText(const std::uint8_t* bytes, std::size_t offset, std::size_t fieldBytes, char (&slot)[N]) {
  static_assert(N > 0);
  const std::size_t copied = fieldBytes < N ? fieldBytes : N - 1;
  std::memcpy(slot, bytes + offset, copied);
  std::memset(slot + copied, 0, N - copied);
}

// The file version and the three identity texts.
template <class Header>
void LoadLoggerIdentity(const std::uint8_t* bytes, Header& header) {
  header.fileVersion = platform::LoadI32(bytes, kLoggerFileVersion);
  LoadText(bytes, kLoggerModelNumber, kLoggerIdentityTextBytes, header.modelNumber);
  LoadText(bytes, kLoggerSerialNumber, kLoggerIdentityTextBytes, header.serialNumber);
  LoadText(bytes, kLoggerSoftwareVersion, kLoggerIdentityTextBytes, header.softwareVersion);
}

// Number text into a text buffer, through the one number printer.
void AppendIntText(TextBuffer& text, std::int64_t value, int width = 0, bool zeroPad = false);
void AppendExpText(TextBuffer& text, double value, numtext::ExpFormat format);
void AppendFixedText(TextBuffer& text, double value, numtext::FixedFormat format);

// A text slot of a header record, never read past its end.
template <std::size_t N>
void AppendSlot(TextBuffer& text, const char (&slot)[N]) {
  TextBufferAppendN(text, slot, static_cast<std::uint32_t>(N));
}

// "File Type,<fileType>", then the file version, model number, serial number
// and software version lines.
void AppendIdentityLines(TextBuffer& text, const char* fileType, std::int32_t fileVersion,
                         const char (&modelNumber)[kLoggerIdentitySlotBytes],
                         const char (&serialNumber)[kLoggerIdentitySlotBytes],
                         const char (&softwareVersion)[kLoggerIdentitySlotBytes]);

template <class Header>
void AppendIdentityLines(TextBuffer& text, const char* fileType, const Header& header) {
  AppendIdentityLines(text, fileType, header.fileVersion, header.modelNumber, header.serialNumber,
                      header.softwareVersion);
}

// "<label>2021-03-09 14:05:07.3\n": the date and clock signed, the seconds
// with the milliseconds added, both taken as unsigned.
void AppendTimeLine(TextBuffer& text, const char* label, const LogTime& time);

// Room for one CSV row of either logger (the time and up to eight values),
// with the room the number printer needs past the last one.
inline constexpr std::size_t kLoggerRowChars = 16 * 9 + 1 + numtext::kMaxNumberChars;

// The longest "%+8.6E" text: a sign, a digit, the point, six digits, "E",
// the exponent's sign and three digits (no double has a longer exponent, and
// inf and nan print shorter).
inline constexpr std::uint32_t kRowTimeChars = 14;
// The longest cell of WriteRowValue: a comma and such a number.
inline constexpr std::uint32_t kRowValueChars = 1 + kRowTimeChars;
// The longest row of a time and `values` values, with its line feed.
constexpr std::uint32_t LongestRow(std::uint32_t values) { return kRowTimeChars + values * kRowValueChars + 1; }

// Writes "%+8.6E" of `seconds` at `at`; returns the end.
char* WriteRowTime(char* at, double seconds);
// Writes ",%+8.6E" of `value` at `at`; returns the end.
char* WriteRowValue(char* at, double value);

// Appends one row that `build(char* at)` writes and whose end it returns:
// built in place when a whole row fits, else built aside and appended, cut at
// the capacity as any append.
template <typename Build>
void AppendRow(TextBuffer& text, Build build) {
  if (char* room = TextBufferRoom(text, kLoggerRowChars)) {
    TextBufferCommit(text, static_cast<std::uint32_t>(build(room) - room));
    return;
  }
  char row[kLoggerRowChars];
  TextBufferAppendN(text, row, static_cast<std::uint32_t>(build(row) - row));
}

// Seeks to 0, reads the whole fixed header and checks the magic:
// RC_OPEN_FAILED without a file, RC_READ_FAILED for a failed seek or a short
// header, RC_UNKNOWN_FILE for another magic.
ResultCode ReadLoggerHeader(std::FILE* in, std::span<std::uint8_t> header, const char* magic);

// The converter frame: RC_PATH_ERROR without a path, or when the output is
// the input itself (by name or through a link); opens the input for reading
// (RC_OPEN_FAILED) and reads its header with `readHeader`; only a header it
// accepts opens the output for writing (created or emptied, byte mode;
// RC_OPEN_FAILED), and `write` converts the rest. A log refused before its
// output is opened leaves no file behind and an existing one as it was.
// Closes both; an output that cannot be flushed on closing turns success
// into RC_WRITE_FAILED. An opened output stays whatever happens.
using LoggerHeaderRead = std::function<ResultCode(std::FILE* in)>;
using LoggerWrite = std::function<ResultCode(std::FILE* in, std::FILE* out)>;
ResultCode ConvertLoggerFile(const char* in, const char* out, const LoggerHeaderRead& readHeader,
                             const LoggerWrite& write);

// Where a logger's records or frames are and how they are read.
struct LoggerCsvLayout {
  std::int32_t dataOffset = 0;     // input offset of the first record or frame
  std::uint32_t rawCapacity = 0;   // the raw buffer; sets the chunk size
  std::uint32_t textCapacity = 0;  // the CSV text of the header or of one chunk
  std::uint64_t unitCount = 0;     // records or frames
  std::uint32_t unitBytes = 0;     // bytes of one record or frame
  // The most text the rows of one record or frame can take; 0 when unknown.
  // With it, the rows go out in pieces of up to two megabytes (parts of a
  // chunk, or runs of chunks up to the next progress report), each written
  // while the next is formatted, whenever no piece and no chunk can outgrow
  // its buffer.
  std::uint64_t unitTextBound = 0;
};

// Builds the header lines.
using LoggerHeaderLines = std::function<void(TextBuffer& text)>;
// Builds the rows of `count` records or frames read into `units`; the first
// of them is number `firstUnit` of the log. The rows of a chunk are those of
// its records or frames one after the other, so a chunk may be built in parts,
// two of them at once on two threads.
using LoggerChunkRows =
    std::function<void(const std::uint8_t* units, std::uint32_t count, std::uint64_t firstUnit, TextBuffer& text)>;

// The CSV writer of both loggers: seeks the input to the data and the output
// to 0 (RC_READ_FAILED), creates the two buffers (RC_MALLOC_FAILED), writes
// the header lines, then the rows of the data chunk by chunk, each chunk's
// rows written before those of the next, with progress 0, each new permille
// (after the writes of its chunk, before any later one) and 1. The rows of
// the chunks that an input cut short holds whole are written before
// RC_READ_FAILED.
// A chunk whose text overflows its buffer gives RC_MEMORY_OVERFLOW and is
// not written; a short write gives RC_WRITE_FAILED at once.
// A unit size that leaves no whole unit per chunk, with units to read, gives
// RC_BAD_WAVEFORM_PARAMETER after the header lines. Both buffers are freed on
// every way out.
ResultCode WriteLoggerCsv(std::FILE* out, std::FILE* in, const LoggerCsvLayout& layout,
                          const LoggerHeaderLines& headerLines, const LoggerChunkRows& chunkRows);
