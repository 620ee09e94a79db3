#include "waveform/cell_tables.h"

#include <atomic>
#include <bit>
#include <new>

#include "platform/platform.h"
#include "platform/shared_work.h"

#include "text/number_text.h"
#include "waveform/time_base.h"

std::shared_ptr<CellText> VoltageCells::Allocate(unsigned codes, bool complete) {
  const std::size_t bytes = codes * sizeof(CellText);
  auto* cells = static_cast<CellText*>(complete ? platform::AllocateBuffer(bytes) : std::calloc(codes, sizeof(CellText)));
  if (cells == nullptr) throw std::bad_alloc();
  return {cells, Free{complete ? bytes : 0}};
}

bool VoltageCells::ConvertsAs(int sampleBytes, double voltsPerDivision, double codesPerDivision, double offsetVolts,
                              bool complete) const {
  const auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
  return centre_ == CentreCode(sampleBytes) && complete_ == complete && same(voltsPerDivision_, voltsPerDivision) &&
         same(codesPerDivision_, codesPerDivision) && same(offsetVolts_, offsetVolts);
}

void VoltageCells::Free::operator()(CellText* cells) const {
  if (bytes == 0) std::free(cells);
  else platform::FreeBuffer(cells, bytes);
}

VoltageCells::VoltageCells(int sampleBytes, double voltsPerDivision, double codesPerDivision, double offsetVolts,
                           bool complete)
    : centre_(CentreCode(sampleBytes)),
      voltsPerDivision_(voltsPerDivision),
      codesPerDivision_(codesPerDivision),
      offsetVolts_(offsetVolts),
      complete_(complete),
      cells_(Allocate(sampleBytes == 2 ? 65536 : 256, complete)) {
  if (!complete) return;
  const unsigned codes = sampleBytes == 2 ? 65536 : 256;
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
