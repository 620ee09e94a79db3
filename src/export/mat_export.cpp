// The mat format: a MAT-file of level 5 whose variables are miCOMPRESSED
// elements (zlib), each a column of doubles (digital lines: uint8) named as
// the npz arrays, and a char row `info` with the capture's facts.
#include <zlib.h>

#include <limits>
#include <vector>

#include "export/array_stream.h"
#include "export/byte_text.h"
#include "export/output_file.h"

namespace exports {

namespace {

constexpr std::uint32_t miINT8 = 1, miUINT8 = 2, miUINT16 = 4, miINT32 = 5, miUINT32 = 6, miDOUBLE = 9,
                        miMATRIX = 14, miCOMPRESSED = 15;
constexpr std::uint32_t mxCHAR_CLASS = 4, mxDOUBLE_CLASS = 6, mxUINT8_CLASS = 9;
constexpr std::size_t kDeflateOut = std::size_t{1} << 20;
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

// One miCOMPRESSED element: its tag, then what Put gives, deflated; End puts
// the compressed size into the tag.
class CompressedElement {
 public:
  CompressedElement(OutputFile& file, std::vector<Bytef>& out) : file_(file), out_(out) {}
  ~CompressedElement() {
    if (started_) deflateEnd(&stream_);
  }
  CompressedElement(const CompressedElement&) = delete;
  CompressedElement& operator=(const CompressedElement&) = delete;

  bool Begin() {
    tagOffset_ = file_.Position();
    std::string tag;
    PutTag(tag, miCOMPRESSED, 0);
    started_ = deflateInit(&stream_, Z_BEST_SPEED) == Z_OK;
    return started_ && file_.Write(tag);
  }
  bool Put(const void* bytes, std::size_t size) { return Deflate(bytes, size, Z_NO_FLUSH); }
  bool End() {
    if (!Deflate(nullptr, 0, Z_FINISH)) return false;
    const std::uint64_t size = file_.Position() - tagOffset_ - 8;
    if (size > 0xFFFFFFFFull) return false;
    std::string tag;
    PutTag(tag, miCOMPRESSED, static_cast<std::uint32_t>(size));
    return file_.WriteAt(tagOffset_, tag.data(), tag.size());
  }

 private:
  bool Deflate(const void* bytes, std::size_t size, int flush) {
    stream_.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    stream_.avail_in = static_cast<uInt>(size);
    for (;;) {
      stream_.next_out = out_.data();
      stream_.avail_out = static_cast<uInt>(out_.size());
      const int result = deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) return false;
      const std::size_t produced = out_.size() - stream_.avail_out;
      if (produced > 0 && !file_.Write(out_.data(), produced)) return false;
      if (flush == Z_FINISH ? result == Z_STREAM_END : (stream_.avail_in == 0 && stream_.avail_out != 0)) return true;
    }
  }

  OutputFile& file_;
  z_stream stream_{};
  std::vector<Bytef>& out_;  // deflate's output before it is written, shared by the elements
  std::uint64_t tagOffset_ = 0;
  bool started_ = false;
};

// Feeds `bytes` to the element in pieces that deflate's 32-bit counts take.
bool PutAll(CompressedElement& element, const void* bytes, std::uint64_t size) {
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  while (size > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, std::uint64_t{1} << 30));
    if (!element.Put(at, piece)) return false;
    at += piece;
    size -= piece;
  }
  return true;
}

ResultCode WriteVariable(const ExportPlan& plan, const ExportArray& array, OutputFile& file, std::vector<Bytef>& out,
                         Progress& progress) {
  const std::uint64_t dataBytes = array.time.count * ElementBytes(array);
  const std::string head = MatrixHead(array.name, array.isLevels ? mxUINT8_CLASS : mxDOUBLE_CLASS,
                                      array.isLevels ? miUINT8 : miDOUBLE, static_cast<std::uint32_t>(array.time.count),
                                      1, dataBytes);
  CompressedElement element(file, out);
  if (!element.Begin() || !element.Put(head.data(), head.size())) return RC_WRITE_FAILED;
  bool written = true;
  const ResultCode code = StreamArray(plan, array, progress, [&](std::span<const double> values,
                                                                 std::span<const std::uint8_t> levels) {
    written = values.empty() ? PutAll(element, levels.data(), levels.size())
                             : PutAll(element, values.data(), values.size_bytes());
    return written;
  });
  if (code != RC_OK) return code;
  const std::string padding(Padded(dataBytes) - dataBytes, '\0');
  return written && element.Put(padding.data(), padding.size()) && element.End() ? RC_OK : RC_WRITE_FAILED;
}

// `info`: the capture's facts as a char row of UTF-16 code units.
bool WriteInfo(const ExportPlan& plan, OutputFile& file, std::vector<Bytef>& out) {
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
  CompressedElement compressed(file, out);
  return compressed.Begin() && compressed.Put(element.data(), element.size()) && compressed.End();
}

}  // namespace

ResultCode WriteMatFile(const ExportPlan& plan, Progress& progress, std::string& message) {
  for (const ExportArray& array : plan.arrays) {
    if (Padded(array.time.count * ElementBytes(array)) + 128 > kLargestElement) {
      message = "the variable " + array.name + " holds more than a MAT-file's variable can (4 GiB); " +
                "choose --format npz, or fewer rows with --from and --to";
      return RC_WRITE_FAILED;
    }
  }
  OutputFile file(plan.folder, plan.baseName + ".mat");
  const auto failed = [&] {
    message = "cannot write " + file.FinalPath();
    return RC_WRITE_FAILED;
  };
  if (!file.Open() || !file.Write(FileHeader())) return failed();
  std::vector<Bytef> out(kDeflateOut);
  for (const ExportArray& array : plan.arrays) {
    const ResultCode code = WriteVariable(plan, array, file, out, progress);
    if (code == RC_WRITE_FAILED) return failed();
    if (code != RC_OK) return code;
  }
  if (!WriteInfo(plan, file, out) || !file.Commit(plan.settings.overwrite)) return failed();
  return RC_OK;
}

}  // namespace exports
