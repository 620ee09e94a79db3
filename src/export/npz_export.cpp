// The npz format: a zip archive (export/zip_writer.h) of stored .npy version
// 1.0 arrays, as numpy.savez writes it.
#include <algorithm>

#include "export/array_stream.h"
#include "export/byte_text.h"
#include "platform/checksums.h"
#include "export/output_file.h"
#include "export/zip_writer.h"
#include "platform/output_names.h"
#include "text/number_text.h"

namespace exports {

namespace {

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

ResultCode WriteArray(const ExportPlan& plan, const ExportArray& array, ZipWriter& npz, ArrayPieces& pieces,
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
bool WriteInfo(const ExportPlan& plan, ZipWriter& npz) {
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
  ZipWriter npz(file);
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
