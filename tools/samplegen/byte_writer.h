// Building binary files in memory, little-endian, for the sample generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Writes numbers at fixed offsets of a buffer, growing it as needed.
struct ByteWriter {
  Bytes bytes;
  void PutU8(std::size_t offset, std::uint8_t value);
  void PutU16(std::size_t offset, std::uint16_t value);
  void PutU32(std::size_t offset, std::uint32_t value);
  void PutI32(std::size_t offset, std::int32_t value) { PutU32(offset, static_cast<std::uint32_t>(value)); }
  void PutF32(std::size_t offset, float value);
  void PutF64(std::size_t offset, double value);
  // A scaled value: the double, then the magnitude.
  void PutScaled(std::size_t offset, double value, std::uint32_t magnitude);
  void PutText(std::size_t offset, const std::string& text);
  void Append(const Bytes& block);
};

// Writes `bytes` to `path`; false on failure.
bool WriteFileBytes(const std::string& path, const Bytes& bytes);
