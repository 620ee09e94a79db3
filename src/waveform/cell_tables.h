// The cells of a trace file that depend only on a sample code or on a few
// bits: their text is made once per code, then copied into every row.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "waveform/decoded_waveform.h"

// One cell's text, padded to 16 bytes so that a row copies it whole and then
// moves on by its length.
struct CellText {
  char text[15];
  std::uint8_t length;  // 0 until the text is made
};
static_assert(sizeof(CellText) == 16);

// Copies a 16-byte cell to `p` (which has room for 16) and returns the end of its text.
inline char* PutCell(char* p, const CellText& cell) {
  std::memcpy(p, &cell, sizeof cell);
  return p + cell.length;
}

// "," and "%+8.6E" of a finite float: the length of nearly every voltage cell.
inline constexpr std::uint8_t kUsualCellLength = 15;

// Copies a cell of the usual length: the next cell's place does not wait for
// this one's length to be read.
inline char* PutUsualCell(char* p, const CellText& cell) {
  std::memcpy(p, &cell, sizeof cell);
  return p + kUsualCellLength;
}

// How a channel's cells are kept, chosen by how many rows it has.
enum class CellTable {
  // Every code's cell, made at once and then only read (rows may then be
  // formatted on several threads).
  Complete,
  // Room for every code, a code's cell made when the code first occurs.
  Lazy,
  // Room for as many codes as the channel has rows, found by the code: a
  // short capture neither fills nor clears a table of 65536 cells.
  Sized,
};

// "," and the voltage of each sample code of one channel in "%+8.6E", kept as
// a CellTable says. Copies share one table.
class VoltageCells {
 public:
  // `rows` bounds the codes a Sized table must hold.
  VoltageCells(int sampleBytes, double voltsPerDivision, double codesPerDivision, double offsetVolts, CellTable kind,
               std::int64_t rows = 0);

  // The cells of a channel: a copy of those of an earlier channel of the same
  // file converted alike (channels of one scale share a table of every code),
  // else new ones.
  template <typename Channels>
  static VoltageCells Of(const Channels& earlier, int sampleBytes, double voltsPerDivision, double codesPerDivision,
                         double offsetVolts, CellTable kind, std::int64_t rows) {
    for (const auto& channel : earlier) {
      if (channel.cells.ConvertsAs(sampleBytes, voltsPerDivision, codesPerDivision, offsetVolts, kind)) {
        return channel.cells;
      }
    }
    return VoltageCells(sampleBytes, voltsPerDivision, codesPerDivision, offsetVolts, kind, rows);
  }

  // The table that pays for a channel of `rows` samples: a complete one always
  // for 256 codes, and from as many rows as codes for 65536; below that a lazy
  // one, and one sized to the rows for short channels (a sized table's lookup
  // costs a little at every row, a lazy one's clearing a fixed megabyte).
  static CellTable TableFor(int sampleBytes, std::int64_t rows) {
    if (sampleBytes != 2 || rows >= 65536) return CellTable::Complete;
    return rows < kSizedTableRows ? CellTable::Sized : CellTable::Lazy;
  }
  static constexpr std::int64_t kSizedTableRows = 8192;

  const CellText& operator[](unsigned code) {
    if (kind_ == CellTable::Sized) return SizedCell(code);
    CellText& cell = cells_.get()[code];
    if (cell.length == 0) Make(cell, code);
    return cell;
  }
  // Whether the table is complete and every cell has the usual length (no
  // voltage is infinite or not a number); its cells are then read as made.
  bool AllUsual() const { return allUsual_; }
  const CellText& Made(unsigned code) const { return cells_.get()[code]; }

 private:
  void Make(CellText& cell, unsigned code) const;
  // Whether a table of these values holds the same cells: the same values,
  // bit for bit (0 and -0 subtract differently), in a table of every code.
  bool ConvertsAs(int sampleBytes, double voltsPerDivision, double codesPerDivision, double offsetVolts,
                  CellTable kind) const;
  // The cell of `code` in a sized table: open addressing, the slot's code
  // plus one in `codes_` (0 for a free slot). Half the slots stay free; more
  // codes than the rows promised are made each time they occur.
  const CellText& SizedCell(unsigned code) {
    for (unsigned slot = (code * 0x9E3779B1u) >> shift_;; slot = (slot + 1) & mask_) {
      std::uint32_t& held = codes_.get()[slot];
      if (held == code + 1) return cells_.get()[slot];
      if (held != 0) continue;
      if (2 * heldCodes_ >= mask_) {
        Make(spare_, code);
        return spare_;
      }
      ++heldCodes_;
      held = code + 1;
      Make(cells_.get()[slot], code);
      return cells_.get()[slot];
    }
  }

  int centre_;
  double voltsPerDivision_;
  double codesPerDivision_;
  double offsetVolts_;
  bool allUsual_ = false;
  CellTable kind_;
  // A complete table is filled at once, in a buffer whose pages are made
  // present in one request; a lazy one is zeroed memory from calloc, whose
  // pages of codes that never occur are never touched; a sized one has twice
  // as many slots as codes it may hold, and only its slots' codes are zeroed.
  struct Free {
    std::size_t bytes;  // of a complete table; 0 for the others
    void operator()(void* memory) const;
  };
  static std::shared_ptr<CellText> Allocate(unsigned slots, CellTable kind);
  std::shared_ptr<CellText> cells_;
  std::shared_ptr<std::uint32_t> codes_;  // a sized table's codes
  unsigned mask_ = 0;                     // a sized table's slots less one
  int shift_ = 0;                         // 32 less log2 of a sized table's slots
  unsigned heldCodes_ = 0;                // codes held by a sized table
  CellText spare_{};                      // a cell that a full sized table does not hold
};

// The code of sample `row` of a block of 1- or 2-byte codes.
inline unsigned SampleCode(const std::uint8_t* samples, int sampleBytes, std::int64_t row) {
  if (sampleBytes == 2) {
    const std::uint8_t* at = samples + 2 * row;
    return static_cast<unsigned>(at[0] | at[1] << 8);
  }
  return samples[row];
}

// The digital cells of up to eight lines: entry b of the table is ",0" or
// ",1" for bit 0 of b, then for bit 1, ... (16 characters); a group of n lines
// takes the first 2n.
using DigitalCellsText = std::array<std::array<char, 16>, 256>;
const DigitalCellsText& DigitalCells();

// Up to eight enabled lines whose bits of one row form one byte: line i of
// the group gives bit i.
class LineGroup {
 public:
  void Add(const SampleBlock& bits) { lines_[count_++] = bits.data(); }
  int Count() const { return count_; }

  // The bytes of the eight rows 8q to 8q + 7, one per byte of the result
  // (row 8q in the lowest byte).
  std::uint64_t RowBytes(std::int64_t q) const;

 private:
  std::array<const std::uint8_t*, 8> lines_{};
  int count_ = 0;
};

// The enabled lines of a digital group, D0 to D15, eight to a group.
std::vector<LineGroup> GroupEnabledLines(const DigitalTrace& digital);
