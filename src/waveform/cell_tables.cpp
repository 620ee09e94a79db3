#include "waveform/cell_tables.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <new>

#include "platform/platform.h"
#include "platform/shared_work.h"

#include "text/number_text.h"
#include "waveform/time_base.h"

std::shared_ptr<CellText> VoltageCells::Allocate(unsigned slots, CellTable kind) {
  const std::size_t bytes = slots * sizeof(CellText);
  void* cells = nullptr;
  switch (kind) {
    case CellTable::Complete: cells = platform::AllocateBuffer(bytes); break;
    case CellTable::Lazy: cells = std::calloc(slots, sizeof(CellText)); break;
    case CellTable::Sized: cells = std::malloc(bytes); break;
  }
  if (cells == nullptr) throw std::bad_alloc();
  return {static_cast<CellText*>(cells), Free{kind == CellTable::Complete ? bytes : 0}};
}

bool VoltageCells::ConvertsAs(int sampleBytes, double voltsPerDivision, double codesPerDivision, double offsetVolts,
                              CellTable kind) const {
  const auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
  return centre_ == CentreCode(sampleBytes) && kind_ == kind && kind != CellTable::Sized &&
         same(voltsPerDivision_, voltsPerDivision) && same(codesPerDivision_, codesPerDivision) &&
         same(offsetVolts_, offsetVolts);
}

void VoltageCells::Free::operator()(void* memory) const {
  if (bytes == 0) std::free(memory);
  else platform::FreeBuffer(memory, bytes);
}

namespace {

// Slots for up to `rows` codes of a sized table: a power of two, at least
// twice as many, so that a lookup seldom passes more than a slot or two.
int SizedTableBits(std::int64_t rows) {
  int bits = 4;
  while ((std::int64_t{1} << bits) < 2 * rows) ++bits;
  return bits;
}

}  // namespace

VoltageCells::VoltageCells(int sampleBytes, double voltsPerDivision, double codesPerDivision, double offsetVolts,
                           CellTable kind, std::int64_t rows)
    : centre_(CentreCode(sampleBytes)),
      voltsPerDivision_(voltsPerDivision),
      codesPerDivision_(codesPerDivision),
      offsetVolts_(offsetVolts),
      kind_(kind) {
  const unsigned codes = sampleBytes == 2 ? 65536 : 256;
  if (kind == CellTable::Sized) {
    const int bits = SizedTableBits(std::min<std::int64_t>(rows, codes));
    const unsigned slots = 1u << bits;
    mask_ = slots - 1;
    shift_ = 32 - bits;
    cells_ = Allocate(slots, kind);
    auto* held = static_cast<std::uint32_t*>(std::calloc(slots, sizeof(std::uint32_t)));
    if (held == nullptr) throw std::bad_alloc();
    codes_ = std::shared_ptr<std::uint32_t>(held, Free{0});
    return;
  }
  cells_ = Allocate(codes, kind);
  if (kind == CellTable::Lazy) return;
  std::atomic<bool> allUsual{true};
  const auto makeCells = [&](std::int64_t begin, std::int64_t end) {
    bool usual = true;
    for (auto code = static_cast<unsigned>(begin); code < end; ++code) {
      Make(cells_.get()[code], code);
      usual = usual && cells_.get()[code].length == kUsualCellLength;
    }
    if (!usual) allUsual.store(false, std::memory_order_relaxed);
  };
  // The 65536 cells of 16-bit codes take milliseconds: both cores make them.
  if (codes > 256) platform::ShareWork(codes, 4096, makeCells);
  else makeCells(0, codes);
  allUsual_ = allUsual.load(std::memory_order_relaxed);
}

void VoltageCells::Make(CellText& cell, unsigned code) const {
  // Computed in double in this order, then printed from its single-precision value.
  const auto volts =
      static_cast<float>(CodeValue(static_cast<int>(code), centre_, voltsPerDivision_, codesPerDivision_, offsetVolts_));
  char text[numtext::kMaxNumberChars];
  text[0] = ',';
  char* end = numtext::WriteExpSigned(text + 1, static_cast<double>(volts));
  // A float's text is at most "+d.ddddddE+ddd": the cell holds it with its comma.
  std::memcpy(cell.text, text, static_cast<std::size_t>(end - text));
  cell.length = static_cast<std::uint8_t>(end - text);
}

namespace {

constexpr DigitalCellsText MakeDigitalCells() {
  DigitalCellsText table{};
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned i = 0; i < 8; ++i) {
      table[b][2 * i] = ',';
      table[b][2 * i + 1] = static_cast<char>('0' + ((b >> i) & 1u));
    }
  }
  return table;
}

// Entry b has byte i set to bit i of b: eight such words, shifted by the line
// number, turn eight lines' bytes of eight rows into eight rows' bytes of
// eight lines.
constexpr std::array<std::uint64_t, 256> MakeBitSpread() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned i = 0; i < 8; ++i) table[b] |= static_cast<std::uint64_t>((b >> i) & 1u) << (8 * i);
  }
  return table;
}

constexpr std::array<std::uint64_t, 256> kBitSpread = MakeBitSpread();
constexpr DigitalCellsText kDigitalCells = MakeDigitalCells();

}  // namespace

const DigitalCellsText& DigitalCells() { return kDigitalCells; }

std::uint64_t LineGroup::RowBytes(std::int64_t q) const {
  std::uint64_t rows = 0;
  for (int i = 0; i < count_; ++i) rows |= kBitSpread[lines_[i][q]] << i;
  return rows;
}

std::vector<LineGroup> GroupEnabledLines(const DigitalTrace& digital) {
  std::vector<LineGroup> groups;
  for (const DigitalLine& line : digital.lines) {
    if (!line.enabled) continue;
    if (groups.empty() || groups.back().Count() == 8) groups.emplace_back();
    groups.back().Add(line.bits);
  }
  return groups;
}
