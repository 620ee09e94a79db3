// The npz format: a zip archive of stored (uncompressed) .npy version 1.0
// arrays, as numpy.savez writes it. Entries, sizes or offsets beyond 32 bits
// take the zip64 extensions.
#include <zlib.h>

#include <limits>

#include "export/array_stream.h"
#include "export/byte_text.h"
#include "platform/checksums.h"
#include "export/output_file.h"
#include "platform/output_names.h"
#include "text/number_text.h"

namespace exports {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;  // 1 January 1980, the zip format's first day

// An .npy version 1.0 header: magic, version, length, then the dictionary,
// padded with blanks so that the data starts on a 64-byte boundary.
std::string NpyHeader(const std::string& descr, const std::string& shape) {
  std::string dictionary = "{'descr': '" + descr + "', 'fortran_order': False, 'shape': " + shape + ", }";
  const std::size_t total = 10 + dictionary.size() + 1;
  dictionary.append((64 - total % 64) % 64, ' ');
  dictionary += '\n';
  std::string header("\x93NUMPY\x01\x00", 8);
  PutU16(header, static_cast<std::uint16_t>(dictionary.size()));
  return header + dictionary;
}

std::string CountShape(std::uint64_t count) {
  std::string shape = "(";
  numtext::AppendInt(shape, static_cast<std::int64_t>(count));
  return shape + ",)";
}

struct Entry {
  std::string name;       // "analog_CH1.npy"
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

bool NeedsZip64(const Entry& entry) { return entry.size >= kMax32 || entry.offset >= kMax32; }

std::string LocalHeader(const Entry& entry) {
  const bool zip64 = NeedsZip64(entry);
  std::string header;
  PutU32(header, kLocalSignature);
  PutU16(header, zip64 ? 45 : 20);  // version needed
  PutU16(header, 0);                // flags
  PutU16(header, 0);                // stored
  PutU16(header, 0);                // time
  PutU16(header, kDosDate1980);
  PutU32(header, entry.crc);
  PutU32(header, zip64 ? kMax32 : static_cast<std::uint32_t>(entry.size));
  PutU32(header, zip64 ? kMax32 : static_cast<std::uint32_t>(entry.size));
  PutU16(header, static_cast<std::uint16_t>(entry.name.size()));
  PutU16(header, zip64 ? 20 : 0);
  header += entry.name;
  if (zip64) {
    PutU16(header, 1);  // the zip64 extra field: both sizes
    PutU16(header, 16);
    PutU64(header, entry.size);
    PutU64(header, entry.size);
  }
  return header;
}

std::string CentralHeader(const Entry& entry) {
  const bool bigSize = entry.size >= kMax32;
  const bool bigOffset = entry.offset >= kMax32;
  std::string extra;
  if (bigSize || bigOffset) {
    PutU16(extra, 1);
    PutU16(extra, static_cast<std::uint16_t>((bigSize ? 16 : 0) + (bigOffset ? 8 : 0)));
    if (bigSize) {
      PutU64(extra, entry.size);
      PutU64(extra, entry.size);
    }
    if (bigOffset) PutU64(extra, entry.offset);
  }
  std::string header;
  PutU32(header, kCentralSignature);
  PutU16(header, 45);  // made by: zip 4.5, MS-DOS attributes
  PutU16(header, NeedsZip64(entry) ? 45 : 20);
  PutU16(header, 0);
  PutU16(header, 0);
  PutU16(header, 0);
  PutU16(header, kDosDate1980);
  PutU32(header, entry.crc);
  PutU32(header, bigSize ? kMax32 : static_cast<std::uint32_t>(entry.size));
  PutU32(header, bigSize ? kMax32 : static_cast<std::uint32_t>(entry.size));
  PutU16(header, static_cast<std::uint16_t>(entry.name.size()));
  PutU16(header, static_cast<std::uint16_t>(extra.size()));
  PutU16(header, 0);  // comment
  PutU16(header, 0);  // disk
  PutU16(header, 0);  // internal attributes
  PutU32(header, 0);  // external attributes
  PutU32(header, bigOffset ? kMax32 : static_cast<std::uint32_t>(entry.offset));
  return header + entry.name + extra;
}

std::string EndRecords(std::uint64_t entries, std::uint64_t directoryOffset, std::uint64_t directorySize) {
  const bool zip64 = entries >= 0xFFFF || directoryOffset >= kMax32 || directorySize >= kMax32;
  std::string end;
  if (zip64) {
    const std::uint64_t zip64End = directoryOffset + directorySize;
    PutU32(end, kZip64EndSignature);
    PutU64(end, 44);
    PutU16(end, 45);
    PutU16(end, 45);
    PutU32(end, 0);
    PutU32(end, 0);
    PutU64(end, entries);
    PutU64(end, entries);
    PutU64(end, directorySize);
    PutU64(end, directoryOffset);
    PutU32(end, kZip64LocatorSignature);
    PutU32(end, 0);
    PutU64(end, zip64End);
    PutU32(end, 1);
  }
  PutU32(end, kEndSignature);
  PutU16(end, 0);
  PutU16(end, 0);
  PutU16(end, zip64 ? 0xFFFF : static_cast<std::uint16_t>(entries));
  PutU16(end, zip64 ? 0xFFFF : static_cast<std::uint16_t>(entries));
  PutU32(end, zip64 ? kMax32 : static_cast<std::uint32_t>(directorySize));
  PutU32(end, zip64 ? kMax32 : static_cast<std::uint32_t>(directoryOffset));
  PutU16(end, 0);
  return end;
}

class NpzWriter {
 public:
  explicit NpzWriter(OutputFile& file) : file_(file) {}

  // Starts an entry of `size` bytes; its bytes follow through Put. An entry
  // of up to kHeldEntryBytes is held in memory and written whole by End,
  // its CRC in place: no write goes back into the file for it.
  bool Begin(const std::string& name, std::uint64_t size) {
    entries_.push_back({name, file_.Position(), size, 0});
    held_.clear();
    holding_ = size <= kHeldEntryBytes;
    const std::string header = LocalHeader(entries_.back());
    if (!holding_) return file_.Write(header);
    held_.append(header);
    return true;
  }
  bool Put(const void* bytes, std::size_t size) { return Put(bytes, size, Crc32(0, bytes, size)); }
  // Bytes whose CRC-32 is known already: a piece of a few MiB at most, whose
  // length z_off_t holds (32 bits on Windows).
  bool Put(const void* bytes, std::size_t size, std::uint32_t crc) {
    Entry& entry = entries_.back();
    entry.crc = static_cast<std::uint32_t>(crc32_combine(entry.crc, crc, static_cast<z_off_t>(size)));
    if (!holding_) return file_.Write(bytes, size);
    held_.append(static_cast<const char*>(bytes), size);
    return true;
  }
  // Puts the entry's CRC into its local header.
  bool End() {
    const Entry& entry = entries_.back();
    std::string crc;
    PutU32(crc, entry.crc);
    if (!holding_) return file_.WriteAt(entry.offset + 14, crc.data(), crc.size());
    held_.replace(14, crc.size(), crc);
    holding_ = false;
    return file_.Write(held_);
  }
  bool Finish() {
    const std::uint64_t directoryOffset = file_.Position();
    std::string directory;
    for (const Entry& entry : entries_) directory += CentralHeader(entry);
    return file_.Write(directory) &&
           file_.Write(EndRecords(entries_.size(), directoryOffset, directory.size()));
  }

 private:
  static constexpr std::uint64_t kHeldEntryBytes = 256 << 10;
  OutputFile& file_;
  std::vector<Entry> entries_;
  bool holding_ = false;
  std::string held_;  // the entry so far, while it is held
};

ResultCode WriteArray(const ExportPlan& plan, const ExportArray& array, NpzWriter& npz, ArrayPieces& pieces,
                      Progress& progress) {
  const std::string header = NpyHeader(array.isLevels ? "|u1" : "<f8", CountShape(array.time.count));
  if (!npz.Begin(array.name + ".npy", header.size() + array.time.count * ElementBytes(array)) ||
      !npz.Put(header.data(), header.size())) {
    return RC_WRITE_FAILED;
  }
  // Each piece's CRC on the thread that filled it, combined in order.
  const ResultCode code = StreamArrayPieces(
      plan, array, progress, pieces,
      [](ArrayPiece& piece) {
        piece.check = Crc32(0, piece.bytes.data(), piece.bytes.size());
        return true;
      },
      [&](const ArrayPiece& piece) { return npz.Put(piece.bytes.data(), piece.bytes.size(), piece.check); });
  if (code != RC_OK) return code;
  return npz.End() ? RC_OK : RC_WRITE_FAILED;
}

// The capture's facts as a 0-d unicode array, as numpy stores a str.
bool WriteInfo(const ExportPlan& plan, NpzWriter& npz) {
  const std::u32string text = CodePoints(plan.infoJson);
  std::string descr = "<U";
  numtext::AppendInt(descr, static_cast<std::int64_t>(std::max<std::size_t>(text.size(), 1)));
  const std::string header = NpyHeader(descr, "()");
  std::u32string data = text.empty() ? std::u32string(1, U'\0') : text;
  return npz.Begin("info.npy", header.size() + data.size() * 4) && npz.Put(header.data(), header.size()) &&
         npz.Put(data.data(), data.size() * 4) && npz.End();
}

std::string NpzFileName(const ExportPlan& plan) { return names::WholeFileName(plan.baseName, "npz"); }

}  // namespace

std::vector<std::string> NpzFileNames(const ExportPlan& plan) { return {NpzFileName(plan)}; }

ResultCode WriteNpzFile(const ExportPlan& plan, Progress& progress, std::string& message) {
  OutputFile file(plan.folder, NpzFileName(plan));
  NpzWriter npz(file);
  const auto failed = [&] {
    message = file.FailureText();
    return RC_WRITE_FAILED;
  };
  if (!file.Open()) return failed();
  ArrayPieces pieces;
  for (const ExportArray& array : plan.arrays) {
    const ResultCode code = WriteArray(plan, array, npz, pieces, progress);
    if (code == RC_WRITE_FAILED) return failed();
    if (code != RC_OK) return code;
  }
  if (!WriteInfo(plan, npz) || !npz.Finish()) return failed();
  return plan.outputs->Add(file, message) ? RC_OK : RC_WRITE_FAILED;
}

}  // namespace exports
