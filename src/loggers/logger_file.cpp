#include "loggers/logger_file.h"

#include <array>

#include "job/job_stop.h"
#include "job/status.h"
#include "platform/piece_pipeline.h"
#include "platform/platform.h"

LogTime LoadLogTime(const std::uint8_t* bytes, std::size_t offset) {
  LogTime time;
  time.year = platform::LoadI32(bytes, offset);
  time.month = platform::LoadI32(bytes, offset + 4);
  time.day = platform::LoadI32(bytes, offset + 8);
  time.hour = platform::LoadI32(bytes, offset + 12);
  time.minute = platform::LoadI32(bytes, offset + 16);
  time.second = platform::LoadI32(bytes, offset + 20);
  time.millisecond = platform::LoadI32(bytes, offset + 24);
  return time;
}

bool HasLoggerMagic(const std::uint8_t* head, const char* magic) {
  return std::memcmp(head, magic, 4) == 0 && head[4] == 0;
}

namespace {

// Appends what a number writer put into a scratch string.
template <typename Writer>
void AppendWritten(TextBuffer& text, Writer write) {
  char scratch[numtext::kMaxNumberChars];
  const char* end = write(scratch);
  TextBufferAppendN(text, scratch, static_cast<std::uint32_t>(end - scratch));
}

}  // namespace

void AppendIntText(TextBuffer& text, std::int64_t value, int width, bool zeroPad) {
  AppendWritten(text, [&](char* at) { return numtext::WriteInt(at, value, width, zeroPad); });
}

void AppendExpText(TextBuffer& text, double value, numtext::ExpFormat format) {
  AppendWritten(text, [&](char* at) { return numtext::WriteExp(at, value, format); });
}

void AppendFixedText(TextBuffer& text, double value, numtext::FixedFormat format) {
  AppendWritten(text, [&](char* at) { return numtext::WriteFixed(at, value, format); });
}

void AppendIdentityLines(TextBuffer& text, const char* fileType, std::int32_t fileVersion,
                         const char (&modelNumber)[kLoggerIdentitySlotBytes],
                         const char (&serialNumber)[kLoggerIdentitySlotBytes],
                         const char (&softwareVersion)[kLoggerIdentitySlotBytes]) {
  TextBufferAppend(text, "File Type,");
  TextBufferAppend(text, fileType);
  TextBufferAppend(text, "\nFile Version,");
  AppendIntText(text, fileVersion);
  TextBufferAppend(text, "\nModel Number,");
  AppendSlot(text, modelNumber);
  TextBufferAppend(text, "\nSerial Number,");
  AppendSlot(text, serialNumber);
  TextBufferAppend(text, "\nSoftware Version,");
  AppendSlot(text, softwareVersion);
  TextBufferAppend(text, "\n");
}

void AppendTimeLine(TextBuffer& text, const char* label, const LogTime& time) {
  constexpr numtext::FixedFormat kSeconds{1, 4, true, false};  // "%04.1f"
  TextBufferAppend(text, label);
  AppendIntText(text, time.year, 4, true);
  TextBufferAppend(text, "-");
  AppendIntText(text, time.month, 2, true);
  TextBufferAppend(text, "-");
  AppendIntText(text, time.day, 2, true);
  TextBufferAppend(text, " ");
  AppendIntText(text, time.hour, 2, true);
  TextBufferAppend(text, ":");
  AppendIntText(text, time.minute, 2, true);
  TextBufferAppend(text, ":");
  const double seconds = static_cast<double>(static_cast<std::uint32_t>(time.second)) +
                         static_cast<double>(static_cast<std::uint32_t>(time.millisecond)) / 1000.0;
  AppendFixedText(text, seconds, kSeconds);
  TextBufferAppend(text, "\n");
}

char* WriteRowTime(char* at, double seconds) { return numtext::WriteExpSigned(at, seconds); }

char* WriteRowValue(char* at, double value) {
  *at = ',';
  return numtext::WriteExpSigned(at + 1, value);
}

ResultCode ReadLoggerHeader(std::FILE* in, std::span<std::uint8_t> header, const char* magic) {
  if (in == nullptr) return RC_OPEN_FAILED;
  if (std::fseek(in, 0, SEEK_SET) != 0) return RC_READ_FAILED;
  if (std::fread(header.data(), 1, header.size(), in) != header.size()) return RC_READ_FAILED;
  if (!HasLoggerMagic(header.data(), magic)) return RC_UNKNOWN_FILE;
  return RC_OK;
}

ResultCode ConvertLoggerFile(const char* in, const char* out, const LoggerConversion& convert) {
  if (in == nullptr || out == nullptr) return RC_PATH_ERROR;
  // The output name may lead to the input itself (a log named x.mlg.csv in
  // the current directory keeps its name, a link may lead anywhere): opening
  // it would empty the input before it is read.
  if (platform::IsSameFile(in, out)) return RC_PATH_ERROR;
  std::FILE* input = std::fopen(in, "rb");
  std::FILE* output = std::fopen(out, "wb");
  // Everything goes out as whole texts (the header's, a chunk's, a piece's):
  // the stream's own buffer would only copy and split them.
  if (output != nullptr) std::setvbuf(output, nullptr, _IONBF, 0);
  ResultCode code = input != nullptr && output != nullptr ? convert(input, output) : RC_OPEN_FAILED;
  if (input != nullptr) std::fclose(input);
  if (output != nullptr && std::fclose(output) != 0 && code == RC_OK) code = RC_WRITE_FAILED;
  return code;
}

namespace {

bool WriteText(std::FILE* out, const TextBuffer& text) {
  return std::fwrite(text.data, 1, text.length, out) == text.length;
}

// The whole chunk's text built in the text buffer, then written at once.
ResultCode WriteWholeChunk(std::FILE* out, const std::uint8_t* units, std::uint32_t count, std::uint64_t firstUnit,
                           TextBuffer& text, const LoggerChunkRows& chunkRows) {
  chunkRows(units, count, firstUnit, text);
  if (TextBufferOverflowed(text)) return RC_MEMORY_OVERFLOW;
  if (JobStopRequested()) return RC_STOPPED;
  if (!WriteText(out, text)) return RC_WRITE_FAILED;
  TextBufferReset(text);
  return RC_OK;
}

// A chunk sent out in pieces (platform::RunPieces): two threads build the
// pieces and write them in order, each piece in the slice of
// kPieceBytes in the text buffer that its slot of the pipeline owns. The
// slices start at a multiple of their size, so that each fills one large page
// where the system gives them (a first touch of a page costs far more than
// filling it).
constexpr std::uint32_t kPieceBytes = 1u << 21;

struct PieceSchedule {
  std::uint32_t unitsPerPiece = 0;  // 0: the chunks are written whole
  std::uint32_t unitBytes = 0;
};

char* FirstSlice(const TextBuffer& text) {
  const auto address = reinterpret_cast<std::uintptr_t>(text.data);
  const std::uintptr_t aligned = (address + kPieceBytes - 1) & ~std::uintptr_t{kPieceBytes - 1};
  return text.data + (aligned - address);
}

// Pieces pay only when a chunk spans several. They are used only when no
// piece and no whole chunk can fill its buffer, so a chunk sent in pieces
// would never have overflowed as a whole.
PieceSchedule SchedulePieces(const LoggerCsvLayout& layout, const TextBuffer& text, std::uint32_t unitsPerChunk) {
  PieceSchedule schedule;
  schedule.unitBytes = layout.unitBytes;
  const std::uint64_t bound = layout.unitTextBound;
  // Room for the slices, with a slice's worth to align them.
  if (bound == 0 || text.capacity / (platform::kPiecesInFlight + 1) < kPieceBytes) return schedule;
  // A text buffer overflows once the text reaches its capacity less one.
  const std::uint64_t unitsPerPiece = (kPieceBytes - 2) / bound;
  const bool chunkFits = static_cast<std::uint64_t>(unitsPerChunk) * bound + 2 <= text.capacity;
  if (chunkFits && unitsPerPiece > 0 && unitsPerPiece < unitsPerChunk && unitsPerPiece < layout.unitCount) {
    schedule.unitsPerPiece = static_cast<std::uint32_t>(unitsPerPiece);
  }
  return schedule;
}

// A piece's text, on a cache line of its own: two threads append to two
// pieces at once.
struct alignas(64) PieceText {
  TextBuffer text;
};

ResultCode WritePieces(std::FILE* out, const PieceSchedule& schedule, const std::uint8_t* units, std::uint32_t count,
                       std::uint64_t firstUnit, TextBuffer& text, const LoggerChunkRows& chunkRows) {
  char* const slices = FirstSlice(text);
  std::array<PieceText, platform::kPiecesInFlight> pieces{};
  platform::PieceWork work;
  work.count = (count + schedule.unitsPerPiece - 1) / schedule.unitsPerPiece;
  work.format = [&](std::int64_t p) {
    const std::uint32_t unit = static_cast<std::uint32_t>(p) * schedule.unitsPerPiece;
    const std::uint32_t part = count - unit < schedule.unitsPerPiece ? count - unit : schedule.unitsPerPiece;
    const int slot = platform::PieceSlot(p);
    TextBuffer& piece = pieces[static_cast<std::size_t>(slot)].text;
    piece = TextBuffer{};
    piece.data = slices + static_cast<std::size_t>(slot) * kPieceBytes;
    piece.capacity = kPieceBytes;
    chunkRows(units + static_cast<std::size_t>(unit) * schedule.unitBytes, part, firstUnit + unit, piece);
    // Ruled out by the schedule; stopping there leaves the file as it is.
    return !TextBufferOverflowed(piece);
  };
  work.write = [&](std::int64_t p) { return WriteText(out, pieces[static_cast<std::size_t>(platform::PieceSlot(p))].text); };
  work.stopRequested = JobStopRequested;
  switch (platform::RunPieces(work)) {
    case platform::PieceResult::Done: return RC_OK;
    case platform::PieceResult::WriteFailed: return RC_WRITE_FAILED;
    case platform::PieceResult::Stopped: return RC_STOPPED;
    case platform::PieceResult::FormatFailed: break;
  }
  return RC_MEMORY_OVERFLOW;
}

ResultCode WriteChunks(std::FILE* out, std::FILE* in, const LoggerCsvLayout& layout, TextBuffer& raw,
                       TextBuffer& text, const LoggerChunkRows& chunkRows) {
  const std::uint32_t unitsPerChunk = layout.unitBytes == 0 ? 0 : raw.capacity / layout.unitBytes;
  if (unitsPerChunk == 0 && layout.unitCount > 0) return RC_BAD_WAVEFORM_PARAMETER;
  TextBufferReset(text);
  ReportProgress(0.0f);
  const PieceSchedule schedule = SchedulePieces(layout, text, unitsPerChunk);
  std::uint64_t done = 0;
  std::uint64_t lastPermille = 0;
  while (done < layout.unitCount) {
    const std::uint64_t remaining = layout.unitCount - done;
    const auto count = static_cast<std::uint32_t>(remaining < unitsPerChunk ? remaining : unitsPerChunk);
    const std::size_t bytes = static_cast<std::size_t>(count) * layout.unitBytes;
    if (std::fread(raw.data, 1, bytes, in) != bytes) return RC_READ_FAILED;
    const auto* units = reinterpret_cast<const std::uint8_t*>(raw.data);
    const ResultCode code = schedule.unitsPerPiece > 0
                                ? WritePieces(out, schedule, units, count, done, text, chunkRows)
                                : WriteWholeChunk(out, units, count, done, text, chunkRows);
    if (code != RC_OK) return code;
    const std::uint64_t permille = done * 1000 / layout.unitCount;
    if (permille != lastPermille) {
      ReportProgress(static_cast<float>(static_cast<double>(permille) / 1000.0));
      lastPermille = permille;
    }
    done += count;
  }
  ReportProgress(1.0f);
  return RC_OK;
}

ResultCode WriteHeaderAndChunks(std::FILE* out, std::FILE* in, const LoggerCsvLayout& layout, TextBuffer& raw,
                                TextBuffer& text, const LoggerHeaderLines& headerLines,
                                const LoggerChunkRows& chunkRows) {
  headerLines(text);
  if (JobStopRequested()) return RC_STOPPED;
  if (!WriteText(out, text)) return RC_WRITE_FAILED;
  return WriteChunks(out, in, layout, raw, text, chunkRows);
}

}  // namespace

ResultCode WriteLoggerCsv(std::FILE* out, std::FILE* in, const LoggerCsvLayout& layout,
                          const LoggerHeaderLines& headerLines, const LoggerChunkRows& chunkRows) {
  if (in == nullptr || out == nullptr) return RC_OPEN_FAILED;
  if (std::fseek(in, layout.dataOffset, SEEK_SET) != 0 || std::fseek(out, 0, SEEK_SET) != 0) return RC_READ_FAILED;
  TextBuffer raw;
  TextBuffer text;
  TextBufferCreate(raw, layout.rawCapacity);
  TextBufferCreate(text, layout.textCapacity);
  ResultCode code = RC_MALLOC_FAILED;
  if (raw.capacity != 0 && text.capacity != 0) {
    code = WriteHeaderAndChunks(out, in, layout, raw, text, headerLines, chunkRows);
  }
  TextBufferFree(raw);
  TextBufferFree(text);
  return code;
}
