/*
 * Writes a zip archive whose entry sizes are known up front but whose CRCs are not. Begin records
 * the entry and builds its local header with a zero CRC, Put folds each piece into the running
 * CRC, and End sets the result in the header, in memory for a small entry or by a write back into
 * the file for a large one. The recorded entries then give Finish its central directory. Entries
 * can't overlap: each needs its End before the next Begin, and Finish comes last.
 */
#include "export/zip_writer.h"

#include <zlib.h>

#include "export/byte_text.h"
#include "platform/checksums.h"

namespace exports {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
// In a 32-bit field this value means "look in the zip64 data", so a size or offset of exactly this
// much already needs zip64.
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;  // 1 January 1980, the zip format's first day

using Entry = ZipWriter::Entry;

bool NeedsZip64(const Entry& entry) { return entry.size >= kMax32 || entry.offset >= kMax32; }

// The zip64 field adds 20 bytes: id, length and two 8-byte sizes. A small entry that starts beyond
// 4 GiB gets it too, since NeedsZip64 also looks at the offset. The CRC stays at byte 14 either
// way, where End expects it.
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

// Here the extra field holds just the values whose 32-bit fields are full, sizes before offset: 24
// bytes of data when both are big, 8 for a big offset alone. Readers match them by that order, so
// it can't change.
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
    // The zip64 end record directly follows the directory, and the locator after it tells a reader
    // where that record starts.
    const std::uint64_t zip64End = directoryOffset + directorySize;
    PutU32(end, kZip64EndSignature);
    // The record's size without its signature and this field: 56 - 12.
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

}  // namespace

// The offset is taken before anything is written, and a held entry leaves the file's position
// alone until End, so it is right in both cases. `size` goes into the header at once, so the bytes
// given to Put must add up to it.
bool ZipWriter::Begin(const std::string& name, std::uint64_t size) {
  entries_.push_back({name, file_.Position(), size, 0});
  held_.clear();
  holding_ = size <= kHeldEntryBytes;
  const std::string header = LocalHeader(entries_.back());
  if (!holding_) return file_.Write(header);
  held_.append(header);
  return true;
}

bool ZipWriter::Put(const void* bytes, std::size_t size) { return Put(bytes, size, Crc32(0, bytes, size)); }

bool ZipWriter::Put(const void* bytes, std::size_t size, std::uint32_t crc) {
  Entry& entry = entries_.back();
  // Joins two CRCs without rereading the earlier bytes. A new entry's 0 is the CRC of no bytes, so
  // the first piece needs no special case.
  entry.crc = static_cast<std::uint32_t>(crc32_combine(entry.crc, crc, static_cast<z_off_t>(size)));
  if (!holding_) return file_.Write(bytes, size);
  held_.append(static_cast<const char*>(bytes), size);
  return true;
}

bool ZipWriter::End() {
  const Entry& entry = entries_.back();
  std::string crc;
  PutU32(crc, entry.crc);
  // The CRC follows the signature (4 bytes) and five 2-byte fields, hence 14.
  if (!holding_) return file_.WriteAt(entry.offset + 14, crc.data(), crc.size());
  held_.replace(14, crc.size(), crc);
  holding_ = false;
  return file_.Write(held_);
}

bool ZipWriter::Add(const std::string& name, const std::string& bytes) {
  return Begin(name, bytes.size()) && Put(bytes) && End();
}

bool ZipWriter::Finish() {
  // Must be read before the directory is written, as the end records point to its start.
  const std::uint64_t directoryOffset = file_.Position();
  std::string directory;
  for (const Entry& entry : entries_) directory += CentralHeader(entry);
  return file_.Write(directory) && file_.Write(EndRecords(entries_.size(), directoryOffset, directory.size()));
}

}  // namespace exports
