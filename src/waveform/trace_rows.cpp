/*
 * Turns ranges of trace rows into text. Each constructor gathers what its file prints, binds the
 * samples to cell tables and works out the row sizes; Format then appends any range of rows to a
 * RowText. A row is built by asking for room, putting its time, copying ready-made cells and
 * committing the end. When every cell has the usual length, analog and function-math rows can ask
 * for room once for a whole range instead. The rows keep references to the decoded trace and read
 * its samples in place, so the trace must outlive them unchanged.
 */
#include "waveform/trace_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "text/number_text.h"
#include "text/time_column.h"
#include "waveform/time_base.h"

namespace {

// Room a row needs beyond its cells: one time of any size and the line end.
constexpr std::size_t kTimeRoom = numtext::kMaxNumberChars;
constexpr std::size_t kCellRoom = sizeof(CellText);
// "+d.ddddddE+ddd" and " d.ddddddddddd": the usual length of a time.
constexpr std::size_t kTypicalTimeBytes = 14;

// A voltage cell: of the usual length when every cell of the file's tables is.
template <bool kUsualCells>
char* PutVoltage(char* p, VoltageCells& cells, unsigned code) {
  // The indexed access may first have to make the cell and so needs a mutable table; Made also
  // works from the const loops below.
  if constexpr (kUsualCells) return PutUsualCell(p, cells.Made(code));
  else return PutCell(p, cells[code]);
}

// Whether every channel's cells have the usual length.
template <typename Channels>
bool AllCellsUsual(const Channels& channels) {
  // An empty list gives true, so a file without enabled channels counts as usual and must be
  // caught by the channel count.
  return std::all_of(channels.begin(), channels.end(), [](const auto& c) { return c.cells.AllUsual(); });
}

// Calls format(n) with the channel count as a constant n from 1 to 4, so that
// the rows' loop over the channels is unrolled; false for another count.
template <typename Format>
bool WithChannelCount(std::size_t count, Format format) {
  // The count travels in the argument's type, so a generic lambda can use channels() as a template
  // argument. The result tells the caller whether format ran at all.
  switch (count) {
    case 1: format(std::integral_constant<std::size_t, 1>{}); return true;
    case 2: format(std::integral_constant<std::size_t, 2>{}); return true;
    case 3: format(std::integral_constant<std::size_t, 3>{}); return true;
    case 4: format(std::integral_constant<std::size_t, 4>{}); return true;
    default: return false;
  }
}

char* PutLineEnd(char* p) {
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

}  // namespace

AnalogRows::AnalogRows(const AnalogTrace& analog, bool timeAsExp) : analog_(analog), timeAsExp_(timeAsExp) {
  // A table that fills while rows are formatted would be written by several threads at once, so
  // only the Complete kind allows parallel formatting.
  const CellTable kind = VoltageCells::TableFor(analog.sampleBytes, analog.recordLength);
  formatsInParallel_ = kind == CellTable::Complete;
  for (const AnalogChannel& c : analog.channels) {
    if (!c.enabled) continue;
    // The new element is finished before push_back changes channels_, so Of is given just the
    // channels gathered earlier.
    channels_.push_back({c.samples.data(), VoltageCells::Of(channels_, analog.sampleBytes, c.voltsPerDivision,
                                                            c.codesPerDivision, c.offsetVolts, kind,
                                                            analog.recordLength)});
  }
  usualCells_ = AllCellsUsual(channels_);
  // With two channels this is 14 + 2 * kUsualCellLength + 2, the last 2 being the line end. The
  // next sum is the limit for a single row and takes the largest size of each part.
  typicalRowBytes_ = kTypicalTimeBytes + channels_.size() * kUsualCellLength + 2;
  rowRoom_ = kTimeRoom + channels_.size() * kCellRoom + 2;
}

void AnalogRows::Format(RowText& text, std::int64_t first, std::int64_t end) {
  const auto usualRows = [&](auto channels) { FormatUsualRows<channels()>(text, first, end); };
  // The unrolled loop covers E-format times with usual cells and 1 to 4 channels. For no channels
  // WithChannelCount writes nothing and returns false, so the next branch formats the rows and
  // none appears twice.
  if (timeAsExp_ && usualCells_ && WithChannelCount(channels_.size(), usualRows)) return;
  if (timeAsExp_ && usualCells_) FormatWith<numtext::ExpTimeColumn, true>(text, first, end);
  else if (timeAsExp_) FormatWith<numtext::ExpTimeColumn, false>(text, first, end);
  else if (usualCells_) FormatWith<numtext::FixedTimeColumn, true>(text, first, end);
  else FormatWith<numtext::FixedTimeColumn, false>(text, first, end);
}

template <typename TimeColumn, bool kUsualCells>
void AnalogRows::FormatWith(RowText& text, std::int64_t first, std::int64_t end) {
  const int sampleBytes = analog_.sampleBytes;
  TimeColumn time;
  for (std::int64_t row = first; row < end; ++row) {
    // A fixed-point time can be far longer than the typical one, so room is asked for row by row.
    // Room may move the text, which is why p is fetched anew each time.
    char* p = text.Room(rowRoom_);
    p = time.Put(p, RowTime(analog_.firstTime, analog_.sampleInterval, row));
    for (Channel& channel : channels_) {
      p = PutVoltage<kUsualCells>(p, channel.cells, SampleCode(channel.samples, sampleBytes, row));
    }
    text.Commit(PutLineEnd(p));
  }
}

template <std::size_t kChannels>
void AnalogRows::FormatUsualRows(RowText& text, std::int64_t first, std::int64_t end) const {
  const std::uint8_t* samples[kChannels];
  const CellText* cells[kChannels];
  for (std::size_t k = 0; k < kChannels; ++k) {
    samples[k] = channels_[k].samples;
    // The cell of code 0 serves as the base of the table, which the loop below indexes by code;
    // this needs the cells to lie back to back.
    cells[k] = &channels_[k].cells.Made(0);
  }
  const int sampleBytes = analog_.sampleBytes;
  const double firstTime = analog_.firstTime;
  const double interval = analog_.sampleInterval;
  numtext::ExpTimeColumn time;
  // No row here is longer than typicalRowBytes_, so one request covers the range and p stays valid
  // throughout the loop. The extra kTimeRoom leaves space for a number of any size even where the
  // last row's time is put.
  char* p = text.Room(static_cast<std::size_t>(end - first) * typicalRowBytes_ + kTimeRoom);
  for (std::int64_t row = first; row < end; ++row) {
    p = time.Put(p, RowTime(firstTime, interval, row));
    for (std::size_t k = 0; k < kChannels; ++k) p = PutUsualCell(p, cells[k][SampleCode(samples[k], sampleBytes, row)]);
    p = PutLineEnd(p);
  }
  text.Commit(p);
}

DigitalRows::DigitalRows(const DigitalTrace& digital) : digital_(digital), groups_(GroupEnabledLines(digital)) {
  std::size_t lines = 0;
  for (const LineGroup& group : groups_) lines += static_cast<std::size_t>(group.Count());
  // Each line takes two characters, so three enabled lines add 6 to the time and the line end.
  typicalRowBytes_ = kTypicalTimeBytes + 2 * lines + 2;
  rowRoom_ = kTimeRoom + groups_.size() * kCellRoom + 2;
}

void DigitalRows::Format(RowText& text, std::int64_t first, std::int64_t end) {
  const DigitalCellsText& cells = DigitalCells();
  // Holds two groups, so GroupEnabledLines must not return more.
  std::uint64_t rowBytes[2] = {0, 0};  // of the current eight rows, per group
  numtext::FixedTimeColumn time;
  for (std::int64_t row = first; row < end; ++row) {
    const int bit = static_cast<int>(row % 8);
    // A range may start within a block of eight rows. From row 13, bit is 5 and RowBytes(1) is
    // loaded at once; the next load is RowBytes(2) at row 16.
    if (bit == 0 || row == first) {
      for (std::size_t g = 0; g < groups_.size(); ++g) rowBytes[g] = groups_[g].RowBytes(row / 8);
    }
    char* p = text.Room(rowRoom_);
    p = time.Put(p, RowTime(digital_.firstTime, digital_.sampleInterval, row));
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      // Byte `bit` of the group's eight holds this row's lines: for row 13 the shift is 40. The
      // copy has a constant 16 bytes, but p advances by two per line, so with three lines only 6
      // are kept and the next group or the line end overwrites what follows.
      std::memcpy(p, cells[(rowBytes[g] >> (8 * bit)) & 0xFF].data(), 16);
      p += 2 * groups_[g].Count();
    }
    text.Commit(PutLineEnd(p));
  }
}

SingleMathRows::SingleMathRows(const MathTrace& math)
    : math_(math),
      cells_(math.sampleBytes, math.channels[0].voltsPerDivision, math.codesPerDivision,
             math.channels[0].offsetVolts, VoltageCells::TableFor(math.sampleBytes, math.channels[0].recordLength),
             math.channels[0].recordLength) {
  // Worked out from the same arguments as the kind given to cells_, since the flag must describe
  // that very table.
  formatsInParallel_ = VoltageCells::TableFor(math.sampleBytes, math.channels[0].recordLength) == CellTable::Complete;
  typicalRowBytes_ = kTypicalTimeBytes + kUsualCellLength + 2;
  rowRoom_ = kTimeRoom + kCellRoom + 2;
}

void SingleMathRows::Format(RowText& text, std::int64_t first, std::int64_t end) {
  const MathChannel& channel = math_.channels[0];
  const std::uint8_t* samples = channel.samples.data();
  numtext::FixedTimeColumn time;
  for (std::int64_t row = first; row < end; ++row) {
    char* p = text.Room(rowRoom_);
    p = time.Put(p, RowTime(math_.firstTime, channel.sampleInterval, row));
    p = PutCell(p, cells_[SampleCode(samples, math_.sampleBytes, row)]);
    text.Commit(PutLineEnd(p));
  }
}

FunctionMathRows::FunctionMathRows(const MathTrace& math) : math_(math) {
  for (const MathChannel& c : math.channels) {
    if (!c.enabled) continue;
    // Going through the unsigned type keeps long records positive: a length of 3000000000 is held
    // as -1294967296 and becomes 3000000000 again here.
    const auto rows = static_cast<std::int64_t>(static_cast<std::uint32_t>(c.recordLength));
    const CellTable kind = VoltageCells::TableFor(math.sampleBytes, rows);
    // One channel whose table still fills is enough to rule out parallel formatting, because
    // Format goes through all of them.
    formatsInParallel_ = formatsInParallel_ && kind == CellTable::Complete;
    channels_.push_back(
        {&c, rows, VoltageCells::Of(channels_, math.sampleBytes, c.voltsPerDivision, math.codesPerDivision, c.offsetVolts,
                                    kind, rows)});
  }
  for (std::size_t k = 0; k < channels_.size(); ++k) {
    // Stops at the earliest match, which is a channel that prints its own time. Intervals a, b, a,
    // b give timeOf -1, -1, 0, 1.
    for (std::size_t j = 0; j < k && channels_[k].timeOf < 0; ++j) {
      // Comparing bits keeps 0.0 and -0.0 apart and lets identical NaNs match.
      if (std::bit_cast<std::uint64_t>(channels_[j].channel->sampleInterval) ==
          std::bit_cast<std::uint64_t>(channels_[k].channel->sampleInterval)) {
        channels_[k].timeOf = static_cast<int>(j);
      }
    }
  }
  usualCells_ = AllCellsUsual(channels_);
  // The largest value is a neutral start for the minimum; without channels no row counts as full.
  fullRows_ = channels_.empty() ? 0 : INT64_MAX;
  for (const Channel& c : channels_) fullRows_ = std::min(fullRows_, c.rows);
  typicalRowBytes_ = channels_.size() * (kTypicalTimeBytes + kUsualCellLength + 1) + 2;
  rowRoom_ = channels_.size() * (kTimeRoom + kCellRoom + 1) + 2;
}

void FunctionMathRows::Format(RowText& text, std::int64_t first, std::int64_t end) {
  if (usualCells_) FormatWith<true>(text, first, end);
  else FormatWith<false>(text, first, end);
}

template <bool kUsualCells>
void FunctionMathRows::FormatWith(RowText& text, std::int64_t first, std::int64_t end) {
  // One column per channel, indexed by its place in channels_. The columns are local to the call,
  // so pieces on different threads share none, and they pass from the full rows on to the loop
  // below.
  numtext::ExpTimeColumn times[4];
  if constexpr (kUsualCells) {
    // With fullRows_ 100, rows 80 to 120 split at 100, while rows 150 to 200 give full = 150 and
    // skip the fast loop. Without channels full equals first, so ignoring the result of
    // WithChannelCount loses no rows.
    const std::int64_t full = std::clamp(fullRows_, first, end);
    WithChannelCount(channels_.size(), [&](auto channels) { FormatFullRowsOf<channels()>(text, first, full, times); });
    first = full;
  }
  for (std::int64_t row = first; row < end; ++row) {
    char* p = text.Room(rowRoom_);
    for (std::size_t k = 0; k < channels_.size(); ++k) {
      Channel& c = channels_[k];
      if (row >= c.rows) {
        // Two commas stand for the missing time and voltage, keeping later channels in their
        // columns.
        p[0] = ',';
        p[1] = ',';
        p += 2;
        continue;
      }
      const double time = RowTime(math_.firstTime, c.channel->sampleInterval, row);
      // The channel of the same interval put this row's time when its record reaches the row.
      const bool repeats = c.timeOf >= 0 && row < channels_[static_cast<std::size_t>(c.timeOf)].rows;
      // timeOf is smaller than k, so that column has already handled this row. Once the earlier
      // record has ended, the channel prints with its own column.
      p = repeats ? times[c.timeOf].PutAgain(p, time) : times[k].Put(p, time);
      p = PutVoltage<kUsualCells>(p, c.cells, SampleCode(c.channel->samples.data(), math_.sampleBytes, row));
      *p++ = ',';
    }
    text.Commit(PutLineEnd(p));
  }
}

// Every row has the same length here (an E-format time is never longer than
// the usual one), so the room for all of them is taken at once.
template <std::size_t kChannels>
void FunctionMathRows::FormatFullRowsOf(RowText& text, std::int64_t first, std::int64_t end,
                                        numtext::ExpTimeColumn* times) const {
  // Also the way out for a range that starts at or beyond the last full row.
  if (first >= end) return;
  const std::uint8_t* samples[kChannels];
  const CellText* cells[kChannels];
  double intervals[kChannels];
  int timeOf[kChannels];
  for (std::size_t k = 0; k < kChannels; ++k) {
    samples[k] = channels_[k].channel->samples.data();
    cells[k] = &channels_[k].cells.Made(0);
    intervals[k] = channels_[k].channel->sampleInterval;
    timeOf[k] = channels_[k].timeOf;
  }
  const int sampleBytes = math_.sampleBytes;
  const double firstTime = math_.firstTime;
  char* p = text.Room(static_cast<std::size_t>(end - first) * typicalRowBytes_ + kTimeRoom);
  for (std::int64_t row = first; row < end; ++row) {
    for (std::size_t k = 0; k < kChannels; ++k) {
      const double time = RowTime(firstTime, intervals[k], row);
      // No record length is checked here, since each row of the range lies within every channel's
      // record.
      p = timeOf[k] >= 0 ? times[timeOf[k]].PutAgain(p, time) : times[k].Put(p, time);
      p = PutUsualCell(p, cells[k][SampleCode(samples[k], sampleBytes, row)]);
      *p++ = ',';
    }
    p = PutLineEnd(p);
  }
  text.Commit(p);
}
