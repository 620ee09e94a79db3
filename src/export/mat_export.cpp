// The mat format: a MAT-file of level 5 whose variables are miCOMPRESSED
// elements (zlib), each a column of doubles (digital lines: uint8) named as
// the npz arrays, and a char row `info` with the capture's facts.
// Time columns go into their zlib streams as stored blocks: deflate gains a
// third on them at some 50 MB/s, a tenth of its speed on the values.
#include <zlib.h>

#include <limits>
#include <vector>

#include "export/array_stream.h"
#include "export/byte_text.h"
#include "platform/checksums.h"
#include "export/output_file.h"
#include "platform/output_names.h"

namespace exports {

namespace {

constexpr std::uint32_t miINT8 = 1, miUINT8 = 2, miUINT16 = 4, miINT32 = 5, miUINT32 = 6, miDOUBLE = 9,
                        miMATRIX = 14, miCOMPRESSED = 15;
constexpr std::uint32_t mxCHAR_CLASS = 4, mxDOUBLE_CLASS = 6, mxUINT8_CLASS = 9;
// A compressed element's size is a 32-bit field; deflate may add a little to what it is given.
constexpr std::uint64_t kLargestElement = 0xFFFFFFFFull - (std::uint64_t{1} << 24);

std::uint64_t Padded(std::uint64_t bytes) { return (bytes + 7) / 8 * 8; }

std::string FileHeader() {
  std::string header = "MATLAB 5.0 MAT-file, Platform: Tarnwick, Created by: Tarnwick";
  header.resize(116, ' ');
  header.append(8, '\0');  // no subsystem data
  PutU16(header, 0x0100);
  header += "IM";
  return header;
}

void PutTag(std::string& out, std::uint32_t type, std::uint32_t bytes) {
  PutU32(out, type);
  PutU32(out, bytes);
}

// The miMATRIX element up to its data's tag, for `count` elements of
// `elementBytes` each in a `rows` x `columns` array.
std::string MatrixHead(const std::string& name, std::uint32_t mxClass, std::uint32_t dataType, std::uint32_t rows,
                       std::uint32_t columns, std::uint64_t dataBytes) {
  std::string head;
  const std::uint64_t body = 16 + 16 + 8 + Padded(name.size()) + 8 + Padded(dataBytes);
  PutTag(head, miMATRIX, static_cast<std::uint32_t>(body));
  PutTag(head, miUINT32, 8);
  PutU32(head, mxClass);
  PutU32(head, 0);
  PutTag(head, miINT32, 8);
  PutU32(head, rows);
  PutU32(head, columns);
  PutTag(head, miINT8, static_cast<std::uint32_t>(name.size()));
  head += name;
  head.append(Padded(name.size()) - name.size(), '\0');
  PutTag(head, dataType, static_cast<std::uint32_t>(dataBytes));
  return head;
}

// Raw deflate (no zlib header or trailer) of separate runs of bytes, whose
// outputs, each ended by a sync flush (and the last by the final block),
// make one deflate stream when concatenated: the runs of a variable are
// compressed on two threads and written in order.
class RawDeflater {
 public:
  // `memoryLevel`: zlib's memLevel; a small one makes each run's reset
  // cheap (the hash table it clears has 2^(memoryLevel + 7) entries).
  explicit RawDeflater(int memoryLevel = 8) : memoryLevel_(memoryLevel) {}
  ~RawDeflater() {
    if (started_) deflateEnd(&stream_);
  }
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  // Appends the deflated `bytes` to `out`, compressed at `level` (Z_BEST_SPEED,
  // or Z_NO_COMPRESSION for stored blocks); `last` ends the stream.
  bool Deflate(const void* bytes, std::size_t size, bool last, std::vector<std::uint8_t>& out,
               int level = Z_BEST_SPEED) {
    if (!started_) {
      started_ = deflateInit2(&stream_, level, Z_DEFLATED, -15, memoryLevel_, Z_DEFAULT_STRATEGY) == Z_OK;
      if (!started_) return false;
      level_ = level;
    } else if (deflateReset(&stream_) != Z_OK) {
      return false;
    }
    if (level != level_) {
      if (deflateParams(&stream_, level, Z_DEFAULT_STRATEGY) != Z_OK) return false;
      level_ = level;
    }
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    stream_.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    stream_.avail_in = static_cast<uInt>(size);
    std::size_t used = out.size();
    for (;;) {
      out.resize(used + deflateBound(&stream_, static_cast<uLong>(stream_.avail_in)) + 64);
      stream_.next_out = out.data() + used;
      stream_.avail_out = static_cast<uInt>(out.size() - used);
      const int result = deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) return false;
      used = out.size() - stream_.avail_out;
      const bool done = last ? result == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out != 0;
      if (done) break;
    }
    out.resize(used);
    return true;
  }

 private:
  int memoryLevel_;
  z_stream stream_{};
  bool started_ = false;
  int level_ = Z_BEST_SPEED;
};

// One miCOMPRESSED element: its tag and a zlib stream (header, deflate
// stream, Adler-32 of what was compressed) of the runs given in order; End
// puts the compressed size into the tag.
class CompressedElement {
 public:
  explicit CompressedElement(OutputFile& file) : file_(file) {}

  // The element is held in memory while it is small and written whole by
  // End with its size in the tag; a larger one goes out as it comes, its tag
  // put in place at the end.
  bool Begin() {
    tagOffset_ = file_.Position();
    held_.clear();
    holding_ = true;
    PutTag(held_, miCOMPRESSED, 0);
    held_ += "\x78\x01";  // deflate, 32 KiB window, the fastest level
    adler_ = 1;
    return true;
  }
  // A run deflated by a RawDeflater (not the last), with its Adler-32 and
  // length (a few MiB at most, which z_off_t holds: 32 bits on Windows).
  bool PutDeflated(const std::vector<std::uint8_t>& deflated, std::uint32_t adler, std::size_t size) {
    adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, adler, static_cast<z_off_t>(size)));
    return Out(deflated.data(), deflated.size());
  }
  // Deflates a run on the calling thread.
  bool Put(const void* bytes, std::size_t size, RawDeflater& deflater, bool last = false, int level = Z_BEST_SPEED) {
    deflated_.clear();
    return deflater.Deflate(bytes, size, last, deflated_, level) && PutDeflated(deflated_, Adler32(1, bytes, size), size);
  }
  // The last run, the Adler-32 and the element's size in its tag.
  bool End(const void* bytes, std::size_t size, RawDeflater& deflater, int level = Z_BEST_SPEED) {
    if (!Put(bytes, size, deflater, true, level)) return false;
    std::string trailer;
    for (int shift = 24; shift >= 0; shift -= 8) trailer += static_cast<char>((adler_ >> shift) & 0xFF);
    if (!Out(trailer.data(), trailer.size())) return false;
    const std::uint64_t size64 = holding_ ? held_.size() - 8 : file_.Position() - tagOffset_ - 8;
    if (size64 > 0xFFFFFFFFull) return false;
    std::string tag;
    PutTag(tag, miCOMPRESSED, static_cast<std::uint32_t>(size64));
    if (!holding_) return file_.WriteAt(tagOffset_, tag.data(), tag.size());
    held_.replace(0, tag.size(), tag);
    holding_ = false;
    return file_.Write(held_);
  }

 private:
  static constexpr std::size_t kHeldBytes = 256 << 10;

  bool Out(const void* bytes, std::size_t size) {
    if (holding_ && held_.size() + size <= kHeldBytes) {
      held_.append(static_cast<const char*>(bytes), size);
      return true;
    }
    if (holding_) {
      holding_ = false;
      if (!file_.Write(held_)) return false;
    }
    return file_.Write(bytes, size);
  }

  OutputFile& file_;
  std::uint64_t tagOffset_ = 0;
  std::uint32_t adler_ = 1;
  bool holding_ = false;
  std::string held_;
  std::vector<std::uint8_t> deflated_;
};

// What the variables share: a deflater per thread and the pieces' room.
struct MatWork {
  RawDeflater deflaters[2];  // one per piece slot (the job's thread uses the first)
  RawDeflater small{1};      // for small variables whole and the facts
  ArrayPieces pieces;
  std::vector<std::uint8_t> whole;  // a small variable's bytes
};

// Variables of up to this many bytes of values are deflated in one call.
constexpr std::uint64_t kWholeVariableBytes = 64 << 10;

ResultCode WriteVariable(const ExportPlan& plan, const ExportArray& array, OutputFile& file, MatWork& work,
                         Progress& progress) {
  const std::uint64_t dataBytes = array.time.count * ElementBytes(array);
  const std::string head = MatrixHead(array.name, array.isLevels ? mxUINT8_CLASS : mxDOUBLE_CLASS,
                                      array.isLevels ? miUINT8 : miDOUBLE, static_cast<std::uint32_t>(array.time.count),
                                      1, dataBytes);
  CompressedElement element(file);
  if (!element.Begin()) return RC_WRITE_FAILED;
  if (dataBytes <= kWholeVariableBytes) {
    // A small variable deflated in one call: head, values and padding.
    std::vector<std::uint8_t>& whole = work.whole;
    whole.assign(head.begin(), head.end());
    const ResultCode code = StreamArray(plan, array, progress, [&](std::span<const double> values,
                                                                   std::span<const std::uint8_t> levels) {
      const auto* bytes = values.empty() ? levels.data() : reinterpret_cast<const std::uint8_t*>(values.data());
      whole.insert(whole.end(), bytes, bytes + (values.empty() ? levels.size() : values.size_bytes()));
      return true;
    });
    if (code != RC_OK) return code;
    whole.resize(whole.size() + (Padded(dataBytes) - dataBytes), 0);
    // Stored, not compressed: at this size compressing costs more time than
    // it saves bytes.
    return element.End(whole.data(), whole.size(), work.small, Z_NO_COMPRESSION) ? RC_OK : RC_WRITE_FAILED;
  }
  if (!element.Put(head.data(), head.size(), work.deflaters[0])) return RC_WRITE_FAILED;
  // Each piece deflated and summed on the thread that filled it.
  const int level = array.isTime ? Z_NO_COMPRESSION : Z_BEST_SPEED;
  const ResultCode code = StreamArrayPieces(
      plan, array, progress, work.pieces,
      [&](ArrayPiece& piece) {
        piece.made.clear();
        piece.check = Adler32(1, piece.bytes.data(), piece.bytes.size());
        return work.deflaters[piece.slot].Deflate(piece.bytes.data(), piece.bytes.size(), false, piece.made, level);
      },
      [&](const ArrayPiece& piece) { return element.PutDeflated(piece.made, piece.check, piece.bytes.size()); });
  if (code != RC_OK) return code;
  const std::string padding(Padded(dataBytes) - dataBytes, '\0');
  return element.End(padding.data(), padding.size(), work.deflaters[0]) ? RC_OK : RC_WRITE_FAILED;
}

// `info`: the capture's facts as a char row of UTF-16 code units.
bool WriteInfo(const ExportPlan& plan, OutputFile& file, RawDeflater& deflater) {
  std::u16string units;
  for (char32_t point : CodePoints(plan.infoJson)) {
    if (point < 0x10000) {
      units += static_cast<char16_t>(point);
    } else {
      units += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    }
  }
  const std::uint64_t dataBytes = units.size() * 2;
  std::string element = MatrixHead("info", mxCHAR_CLASS, miUINT16, 1, static_cast<std::uint32_t>(units.size()), dataBytes);
  element.append(reinterpret_cast<const char*>(units.data()), dataBytes);
  element.append(Padded(dataBytes) - dataBytes, '\0');
  CompressedElement compressed(file);
  // The facts are a few kilobytes: stored, as a small variable.
  return compressed.Begin() && compressed.End(element.data(), element.size(), deflater, Z_NO_COMPRESSION);
}

std::string MatFileName(const ExportPlan& plan) { return names::WholeFileName(plan.baseName, "mat"); }

}  // namespace

std::vector<std::string> MatFileNames(const ExportPlan& plan) { return {MatFileName(plan)}; }

ResultCode WriteMatFile(const ExportPlan& plan, Progress& progress, std::string& message) {
  for (const ExportArray& array : plan.arrays) {
    if (Padded(array.time.count * ElementBytes(array)) + 128 > kLargestElement) {
      message = "the variable " + array.name + " holds more than a MAT-file's variable can (4 GiB); " +
                "choose --format npz, or fewer rows with --from and --to";
      return RC_WRITE_FAILED;
    }
  }
  OutputFile file(plan.folder, MatFileName(plan));
  const auto failed = [&] {
    message = file.FailureText();
    return RC_WRITE_FAILED;
  };
  if (!file.Open() || !file.Write(FileHeader())) return failed();
  // The deflaters' state (a quarter of a megabyte each) is made once per
  // thread, not once per file: a batch of small captures would spend its
  // time setting it up and faulting it in.
  thread_local MatWork work;
  for (const ExportArray& array : plan.arrays) {
    const ResultCode code = WriteVariable(plan, array, file, work, progress);
    if (code == RC_WRITE_FAILED) return failed();
    if (code != RC_OK) return code;
  }
  if (!WriteInfo(plan, file, work.small)) return failed();
  return plan.outputs->Add(file, message) ? RC_OK : RC_WRITE_FAILED;
}

}  // namespace exports
