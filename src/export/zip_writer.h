// A zip archive of stored (uncompressed) entries written front to back into
// an OutputFile: the npz and sigrok formats' container. Entries, sizes or
// offsets beyond 32 bits take the zip64 extensions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export/output_file.h"

namespace exports {

class ZipWriter {
 public:
  explicit ZipWriter(OutputFile& file) : file_(file) {}

  // Starts an entry of `size` bytes; its bytes follow through Put. An entry
  // of up to kHeldEntryBytes is held in memory and written whole by End,
  // its CRC in place: no write goes back into the file for it.
  bool Begin(const std::string& name, std::uint64_t size);
  bool Put(const void* bytes, std::size_t size);
  // Bytes whose CRC-32 is known already: a piece of a few MiB at most, whose
  // length z_off_t holds (32 bits on Windows).
  bool Put(const void* bytes, std::size_t size, std::uint32_t crc);
  bool Put(const std::string& text) { return Put(text.data(), text.size()); }
  // Puts the entry's CRC into its local header.
  bool End();
  // A whole entry of a few bytes: Begin, Put, End.
  bool Add(const std::string& name, const std::string& bytes);
  // The central directory and the end records, after the last entry.
  bool Finish();

  struct Entry {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
  };

 private:
  static constexpr std::uint64_t kHeldEntryBytes = 256 << 10;
  OutputFile& file_;
  std::vector<Entry> entries_;
  bool holding_ = false;
  std::string held_;  // the entry so far, while it is held
};

}  // namespace exports
