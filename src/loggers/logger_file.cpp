#include "loggers/logger_file.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "base/job_stop.h"
#include "base/status.h"
#include "platform/output_files.h"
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

namespace {

// The system's reason of the job thread's last failed write of the output.
thread_local int t_writeError = 0;

}  // namespace

ResultCode ConvertLoggerFile(const char* in, const char* out, const LoggerHeaderRead& readHeader,
                             const LoggerWrite& write) {
  if (in == nullptr || out == nullptr) return RC_PATH_ERROR;
  // The output name may lead to the input itself (a log named x.mlg.csv in
  // the current directory keeps its name, a link may lead anywhere): opening
  // it would empty the input before it is read.
  if (platform::IsSameFile(in, out)) return RC_PATH_ERROR;
  std::FILE* input = platform::OpenInput(in);
  if (input == nullptr) return RC_OPEN_FAILED;
  ResultCode code = readHeader(input);
  if (code == RC_OK) {
    // Created or emptied, never through a link (ELOOP: the link and what it
    // leads to stay as they are).
    int openError = 0;
    std::FILE* output = platform::OpenClassicOutput(out, false, openError);
    t_writeError = openError;
    // Everything goes out as whole texts (the header's, a chunk's, a piece's):
    // the stream's own buffer would only copy and split them.
    if (output != nullptr) std::setvbuf(output, nullptr, _IONBF, 0);
    code = output != nullptr ? write(input, output) : openError == ELOOP ? RC_WRITE_FAILED : RC_OPEN_FAILED;
    if (output != nullptr && std::fclose(output) != 0 && code == RC_OK) {
      t_writeError = errno;
      code = RC_WRITE_FAILED;
    }
    // The job's message names the output and the system's reason.
    if (code == RC_WRITE_FAILED || output == nullptr) NoteJobMessage(WriteFailureMessage(out, t_writeError));
  }
  std::fclose(input);
  return code;
}

namespace {

bool WriteText(std::FILE* out, const TextBuffer& text) {
  if (std::fwrite(text.data, 1, text.length, out) == text.length) return true;
  t_writeError = errno;
  return false;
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

// The rows sent out in pieces (platform::RunPieces): two threads each read a
// piece's records or frames, build its rows and write them in order. A piece
// is a run of whole units of up to kPieceBytes of text; it may span several
// chunks, and it ends where a chunk's progress is reported, so that each report
// still follows exactly the writes of its chunk. Each slot of the pipeline has
// its own raw and text memory; the texts start on large-page boundaries (a
// first touch of a page costs far more than filling it).
constexpr std::uint32_t kPieceBytes = 1u << 21;
// Pieces of less text on average (a short log's, whose every chunk reports
// progress) are all built and written on the job's thread.
constexpr std::uint64_t kHelpedPieceBytes = 64 << 10;

struct Piece {
  std::uint64_t firstUnit = 0;
  std::uint32_t units = 0;
  std::int32_t permille = -1;  // reported once the piece is written; -1 for none
};

struct PiecePlan {
  std::vector<Piece> pieces;
  std::uint64_t units = 0;      // of all pieces
  std::uint32_t mostUnits = 0;  // of a piece
  bool cutShort = false;        // the input ends inside a chunk after the pieces
};

// Units per piece, or 0 when the chunks are built and written whole: pieces
// are used only when no piece and no whole chunk can fill its buffer (so a
// chunk sent in pieces would never have overflowed as a whole), and when
// there is more than one chunk or a chunk spans several pieces.
std::uint32_t UnitsPerPiece(const LoggerCsvLayout& layout, const TextBuffer& text, std::uint32_t unitsPerChunk) {
  const std::uint64_t bound = layout.unitTextBound;
  if (bound == 0 || unitsPerChunk == 0) return 0;
  // A text buffer overflows once the text reaches its capacity less one.
  const std::uint64_t unitsPerPiece = (kPieceBytes - 2) / bound;
  const bool chunkFits = static_cast<std::uint64_t>(unitsPerChunk) * bound + 2 <= text.capacity;
  const bool severalPieces =
      layout.unitCount > unitsPerChunk || unitsPerPiece < std::min<std::uint64_t>(unitsPerChunk, layout.unitCount);
  if (!chunkFits || unitsPerPiece == 0 || !severalPieces) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(unitsPerPiece, UINT32_MAX));
}

// The pieces of the chunks that the input holds whole (`readable` bytes from
// the data offset), each chunk's progress after its last piece.
PiecePlan PlanPieces(const LoggerCsvLayout& layout, std::uint32_t unitsPerChunk, std::uint32_t unitsPerPiece,
                     std::uint64_t readable) {
  PiecePlan plan;
  Piece piece;
  const auto close = [&] {
    if (piece.units == 0) return;
    plan.mostUnits = std::max(plan.mostUnits, piece.units);
    plan.units += piece.units;
    plan.pieces.push_back(piece);
    piece = Piece{piece.firstUnit + piece.units};
  };
  std::uint64_t lastPermille = 0;
  for (std::uint64_t done = 0; done < layout.unitCount;) {
    const std::uint64_t count = std::min<std::uint64_t>(layout.unitCount - done, unitsPerChunk);
    if ((done + count) * layout.unitBytes > readable) {
      plan.cutShort = true;
      break;
    }
    for (std::uint64_t left = count; left > 0;) {
      if (piece.units == unitsPerPiece) close();
      const std::uint64_t take = std::min<std::uint64_t>(left, unitsPerPiece - piece.units);
      piece.units += static_cast<std::uint32_t>(take);
      left -= take;
    }
    const std::uint64_t permille = done * 1000 / layout.unitCount;
    if (permille != lastPermille) {
      piece.permille = static_cast<std::int32_t>(permille);
      lastPermille = permille;
      close();
    }
    done += count;
  }
  close();
  return plan;
}

// A piece's text, on a cache line of its own: two threads append to two
// pieces at once.
struct alignas(64) PieceText {
  TextBuffer text;
};

// The first large-page boundary in the text buffer.
char* FirstSlice(const TextBuffer& text) {
  const auto address = reinterpret_cast<std::uintptr_t>(text.data);
  const std::uintptr_t aligned = (address + kPieceBytes - 1) & ~std::uintptr_t{kPieceBytes - 1};
  return text.data + (aligned - address);
}

// Memory of the pieces in flight: slices of the writer's own buffers when
// they hold them (the sample log's), else memory of its own (the measurement
// log's small buffers hold a chunk, not a piece).
class PieceMemory {
 public:
  PieceMemory(const TextBuffer& raw, const TextBuffer& text, std::size_t textBytes, std::size_t rawBytes)
      : text_(textBytes), raw_(rawBytes) {
    // Text slices of whole large pages, with a slice's worth to align them.
    const bool textsFit = text.capacity / (platform::kPiecesInFlight + 1) >= kPieceBytes;
    const bool rawsFit = platform::kPiecesInFlight * rawBytes <= raw.capacity;
    if (textsFit) text_ = kPieceBytes;
    ownedBytes_ = platform::kPiecesInFlight * ((textsFit ? 0 : text_) + (rawsFit ? 0 : raw_));
    if (ownedBytes_ > 0) owned_ = static_cast<char*>(platform::AllocateBuffer(ownedBytes_));
    texts_ = textsFit ? FirstSlice(text) : owned_;
    raws_ = rawsFit ? reinterpret_cast<std::uint8_t*>(raw.data)
                    : reinterpret_cast<std::uint8_t*>(owned_ + (textsFit ? 0 : platform::kPiecesInFlight * text_));
  }
  PieceMemory(const PieceMemory&) = delete;
  PieceMemory& operator=(const PieceMemory&) = delete;
  ~PieceMemory() {
    if (owned_ != nullptr) platform::FreeBuffer(owned_, ownedBytes_);
  }
  char* Text(int slot) const { return texts_ + static_cast<std::size_t>(slot) * text_; }
  std::uint32_t TextBytes() const { return static_cast<std::uint32_t>(text_); }
  std::uint8_t* Raw(int slot) const { return raws_ + static_cast<std::size_t>(slot) * raw_; }

 private:
  std::size_t text_;
  std::size_t raw_;
  char* owned_ = nullptr;
  std::size_t ownedBytes_ = 0;
  char* texts_ = nullptr;
  std::uint8_t* raws_ = nullptr;
};

// Writes the planned pieces; RC_OK when every one is written, RC_READ_FAILED
// when the input no longer holds a piece's units, RC_WRITE_FAILED.
ResultCode RunPiecePlan(std::FILE* out, std::FILE* in, const LoggerCsvLayout& layout, const PiecePlan& plan,
                        const PieceMemory& memory, const LoggerChunkRows& chunkRows) {
  std::array<PieceText, platform::kPiecesInFlight> texts{};
  platform::PieceWork work;
  work.count = static_cast<std::int64_t>(plan.pieces.size());
  work.helped = plan.units * layout.unitTextBound / plan.pieces.size() >= kHelpedPieceBytes;
  work.format = [&](std::int64_t p) {
    const Piece& piece = plan.pieces[static_cast<std::size_t>(p)];
    const int slot = platform::PieceSlot(p);
    const std::size_t rawBytes = static_cast<std::size_t>(piece.units) * layout.unitBytes;
    const std::uint64_t offset = static_cast<std::uint64_t>(layout.dataOffset) + piece.firstUnit * layout.unitBytes;
    if (platform::ReadAt(in, offset, memory.Raw(slot), rawBytes) != rawBytes) return false;
    TextBuffer& text = texts[static_cast<std::size_t>(slot)].text;
    text = TextBuffer{};
    text.data = memory.Text(slot);
    text.capacity = memory.TextBytes();
    chunkRows(memory.Raw(slot), piece.units, piece.firstUnit, text);
    // Ruled out by the plan; stopping there leaves the file as it is.
    return !TextBufferOverflowed(text);
  };
  int writeError = 0;  // of the thread whose write failed
  work.write = [&](std::int64_t p) {
    const bool wrote = WriteText(out, texts[static_cast<std::size_t>(platform::PieceSlot(p))].text);
    if (!wrote) writeError = t_writeError;
    return wrote;
  };
  work.written = [&](std::int64_t p) {
    const std::int32_t permille = plan.pieces[static_cast<std::size_t>(p)].permille;
    if (permille >= 0) ReportProgress(static_cast<float>(static_cast<double>(permille) / 1000.0));
  };
  work.stopRequested = JobStopRequested;
  switch (platform::RunPieces(work)) {
    case platform::PieceResult::Done: return RC_OK;
    case platform::PieceResult::WriteFailed:
      t_writeError = writeError;
      return RC_WRITE_FAILED;
    case platform::PieceResult::Stopped: return RC_STOPPED;
    case platform::PieceResult::FormatFailed: break;
  }
  // The input changed since its size was taken.
  return RC_READ_FAILED;
}

// Bytes of the input from the data offset on.
std::uint64_t ReadableBytes(std::FILE* in, std::int32_t dataOffset) {
  const std::uint64_t size = platform::FileBytes(in);
  return dataOffset >= 0 && size > static_cast<std::uint64_t>(dataOffset) ? size - static_cast<std::uint64_t>(dataOffset) : 0;
}

// The rows in pieces; nothing when the plan or the pieces' memory cannot be
// had (nothing is read or written then, and the chunks go out whole).
std::optional<ResultCode> WriteInPieces(std::FILE* out, std::FILE* in, const LoggerCsvLayout& layout,
                                        const TextBuffer& raw, const TextBuffer& text, std::uint32_t unitsPerChunk,
                                        std::uint32_t unitsPerPiece, const LoggerChunkRows& chunkRows) {
  PiecePlan plan;
  std::unique_ptr<PieceMemory> memory;
  try {
    plan = PlanPieces(layout, unitsPerChunk, unitsPerPiece, ReadableBytes(in, layout.dataOffset));
    // Text for the longest piece (whole large pages when it is large).
    std::size_t textBytes = static_cast<std::size_t>(plan.mostUnits * layout.unitTextBound + 2);
    if (textBytes > platform::kLargePageBytes / 2) textBytes = kPieceBytes;
    memory = std::make_unique<PieceMemory>(raw, text, textBytes, static_cast<std::size_t>(plan.mostUnits) * layout.unitBytes);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const ResultCode code = plan.pieces.empty() ? RC_OK : RunPiecePlan(out, in, layout, plan, *memory, chunkRows);
  if (code != RC_OK) return code;
  return plan.cutShort ? RC_READ_FAILED : RC_OK;
}

ResultCode WriteChunks(std::FILE* out, std::FILE* in, const LoggerCsvLayout& layout, TextBuffer& raw,
                       TextBuffer& text, const LoggerChunkRows& chunkRows) {
  const std::uint32_t unitsPerChunk = layout.unitBytes == 0 ? 0 : raw.capacity / layout.unitBytes;
  if (unitsPerChunk == 0 && layout.unitCount > 0) return RC_BAD_WAVEFORM_PARAMETER;
  TextBufferReset(text);
  ReportProgress(0.0f);
  const std::uint32_t unitsPerPiece = UnitsPerPiece(layout, text, unitsPerChunk);
  if (unitsPerPiece > 0) {
    if (const std::optional<ResultCode> code = WriteInPieces(out, in, layout, raw, text, unitsPerChunk, unitsPerPiece, chunkRows)) {
      if (*code == RC_OK) ReportProgress(1.0f);
      return *code;
    }
  }
  std::uint64_t done = 0;
  std::uint64_t lastPermille = 0;
  while (done < layout.unitCount) {
    const std::uint64_t remaining = layout.unitCount - done;
    const auto count = static_cast<std::uint32_t>(remaining < unitsPerChunk ? remaining : unitsPerChunk);
    const std::size_t bytes = static_cast<std::size_t>(count) * layout.unitBytes;
    if (std::fread(raw.data, 1, bytes, in) != bytes) return RC_READ_FAILED;
    const auto* units = reinterpret_cast<const std::uint8_t*>(raw.data);
    const ResultCode code = WriteWholeChunk(out, units, count, done, text, chunkRows);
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
