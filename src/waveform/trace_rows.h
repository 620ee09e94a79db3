// The data rows of each kind of trace file, formatted a chunk at a time: the
// time of each row is printed, every other cell is copied from a table.
#pragma once

#include <cstdint>
#include <vector>

#include "waveform/cell_tables.h"
#include "waveform/decoded_waveform.h"
#include "waveform/row_text.h"

namespace numtext {
class ExpTimeColumn;
}

class TraceRows {
 public:
  virtual ~TraceRows() = default;
  // Appends rows [first, end), each ending in "\r\n". Called for one chunk
  // at a time, in order; the cell tables fill as codes first occur.
  virtual void Format(RowText& text, std::int64_t first, std::int64_t end) = 0;
  // Text room for a chunk of `rows` rows of ordinary numbers; only a row with
  // a huge number makes the text grow.
  std::size_t ChunkBytes(std::int64_t rows) const {
    return static_cast<std::size_t>(rows) * typicalRowBytes_ + rowRoom_;
  }
  std::size_t TypicalRowBytes() const { return typicalRowBytes_; }
  // Whether Format only reads shared state, so that parts of a chunk may be
  // formatted on several threads at once.
  bool FormatsInParallel() const { return formatsInParallel_; }

 protected:
  std::size_t typicalRowBytes_ = 0;  // a row of ordinary numbers
  std::size_t rowRoom_ = 0;          // the most a row can take
  bool formatsInParallel_ = true;
};

// Analog file: time, then the voltage of each enabled channel CH1 to CH4.
class AnalogRows final : public TraceRows {
 public:
  AnalogRows(const AnalogTrace& analog, bool timeAsExp);
  void Format(RowText& text, std::int64_t first, std::int64_t end) override;

 private:
  template <typename TimeColumn, bool kUsualCells>
  void FormatWith(RowText& text, std::int64_t first, std::int64_t end);
  // Rows of E-format times and cells of the usual length, all of one length.
  template <std::size_t kChannels>
  void FormatUsualRows(RowText& text, std::int64_t first, std::int64_t end) const;

  struct Channel {
    const std::uint8_t* samples;
    VoltageCells cells;
  };
  const AnalogTrace& analog_;
  bool timeAsExp_;
  bool usualCells_ = false;  // every channel's cells AllUsual
  std::vector<Channel> channels_;
};

// Digital file: time, then the bit of each enabled line D0 to D15.
class DigitalRows final : public TraceRows {
 public:
  explicit DigitalRows(const DigitalTrace& digital);
  void Format(RowText& text, std::int64_t first, std::int64_t end) override;

 private:
  const DigitalTrace& digital_;
  std::vector<LineGroup> groups_;
};

// Math file of the single math trace (the legacy layout): time in
// "%14.11f" and its voltage.
class SingleMathRows final : public TraceRows {
 public:
  explicit SingleMathRows(const MathTrace& math);
  void Format(RowText& text, std::int64_t first, std::int64_t end) override;

 private:
  const MathTrace& math_;
  VoltageCells cells_;
};

// Math file of F1 to F4: time, voltage and a comma of each enabled channel,
// or ",," past the end of its record.
class FunctionMathRows final : public TraceRows {
 public:
  explicit FunctionMathRows(const MathTrace& math);
  void Format(RowText& text, std::int64_t first, std::int64_t end) override;

 private:
  template <bool kUsualCells>
  void FormatWith(RowText& text, std::int64_t first, std::int64_t end);
  // Rows that every channel's record reaches, when every cell has the usual length.
  template <std::size_t kChannels>
  void FormatFullRowsOf(RowText& text, std::int64_t first, std::int64_t end, numtext::ExpTimeColumn* times) const;

  struct Channel {
    const MathChannel* channel;
    std::int64_t rows;  // its record length, taken as unsigned
    VoltageCells cells;
    int timeOf = -1;    // an earlier channel of the same interval, whose time this one repeats
  };
  const MathTrace& math_;
  bool usualCells_ = false;  // every channel's cells AllUsual
  std::int64_t fullRows_ = 0;  // rows that every channel's record reaches
  std::vector<Channel> channels_;
};
