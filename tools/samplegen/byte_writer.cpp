/*
 * Lays out binary data in a growable byte buffer and stores it on disk. The Put methods extend the
 * buffer through Grow and then overwrite bytes in place, so fields can be put in any order and
 * gaps stay zero. Append adds at the current end instead, so its position depends on what was put
 * before it.
 */
#include "byte_writer.h"

#include <bit>
#include <cstdio>

namespace {
// Only lengthens: a put at a low offset after a high one keeps the bytes behind it.
void Grow(Bytes& bytes, std::size_t end) {
  if (bytes.size() < end) bytes.resize(end, 0);
}
}  // namespace

void ByteWriter::PutU8(std::size_t offset, std::uint8_t value) {
  Grow(bytes, offset + 1);
  bytes[offset] = value;
}
void ByteWriter::PutU16(std::size_t offset, std::uint16_t value) {
  Grow(bytes, offset + 2);
  for (int i = 0; i < 2; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void ByteWriter::PutU32(std::size_t offset, std::uint32_t value) {
  Grow(bytes, offset + 4);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void ByteWriter::PutF32(std::size_t offset, float value) { PutU32(offset, std::bit_cast<std::uint32_t>(value)); }
void ByteWriter::PutF64(std::size_t offset, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  // Low word first, so 1.0 (0x3FF0000000000000) ends with 0x3F at offset + 7.
  PutU32(offset, static_cast<std::uint32_t>(bits));
  PutU32(offset + 4, static_cast<std::uint32_t>(bits >> 32));
}
void ByteWriter::PutScaled(std::size_t offset, double value, std::uint32_t magnitude) {
  PutF64(offset, value);
  PutU32(offset + 8, magnitude);
}
void ByteWriter::PutText(std::size_t offset, const std::string& text) {
  Grow(bytes, offset + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[offset + i] = static_cast<std::uint8_t>(text[i]);
}
void ByteWriter::Append(const Bytes& block) { bytes.insert(bytes.end(), block.begin(), block.end()); }

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it also flushes, so a
  // full disk may show only here.
  return std::fclose(file) == 0 && written;
}
