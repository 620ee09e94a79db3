#include "export/array_stream.h"

#include "export/byte_text.h"

namespace exports {

ResultCode StreamArray(const ExportPlan& plan, const ExportArray& array, Progress& progress, const ArrayConsumer& take) {
  return StreamRows(plan, array.group, {array.channel}, array.time,
                    [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows,
                        std::span<const double> times) {
                      const capture::ChannelColumn& column = piece.columns.front();
                      progress.Add(rows);
                      if (array.isTime) return take(times.subspan(first, rows), {});
                      if (array.isLevels) return take({}, column.levels.subspan(first, rows));
                      return take(column.values.subspan(first, rows), {});
                    });
}

std::u32string CodePoints(const std::string& utf8) {
  std::u32string points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
    char32_t point = extra == 3 ? lead & 0x07u : extra == 2 ? lead & 0x0Fu : extra == 1 ? lead & 0x1Fu : lead;
    bool valid = lead < 0x80 || extra > 0;
    for (int k = 1; valid && k <= extra; ++k) {
      const std::size_t at = i + static_cast<std::size_t>(k);
      valid = at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0u) == 0x80u;
      if (valid) point = (point << 6) | (static_cast<unsigned char>(utf8[at]) & 0x3Fu);
    }
    if (!valid) {
      points += static_cast<char32_t>(lead);
      ++i;
      continue;
    }
    points += point;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return points;
}

}  // namespace exports
