// The sigrok format: sigrok's session files, version 2, which PulseView and
// sigrok-cli open. Each is a zip archive (export/zip_writer.h) of `version`
// ("2"), `metadata` (an ini text naming the channels and the samplerate)
// and the samples in chunks: `logic-1-N` (the digital lines packed, unitsize
// bytes a row, line k in bit k) and `analog-1-K-N` (one channel's float32
// volts, little-endian). NAME.sr holds the tables timed as the first one
// (a capture's analog channels and digital lines, a log's channels at their
// interval); a table of another interval or length gets NAME_<tag>.sr.
#include <algorithm>
#include <vector>

#include "export/export_plan.h"
#include "export/output_file.h"
#include "export/zip_writer.h"
#include "platform/output_names.h"
#include "text/number_text.h"

namespace exports {

namespace {

// Rows per chunk: 4 MiB of float32 per analog channel.
constexpr std::uint64_t kChunkRows = std::uint64_t{1} << 20;
// The most digital lines one file holds: sigrok's logic rows are at most 8 bytes.
constexpr std::size_t kMostProbes = 64;

// One session file and the tables it holds, all of one timing.
struct SessionFile {
  std::string name;
  std::vector<const ExportTable*> tables;
  std::uint64_t rows = 0;
  double interval = 0;
};

bool IsLogic(const ExportPlan& plan, const ExportTable& table) {
  return plan.info.groups[table.group].kind == capture::GroupKind::Digital;
}

std::vector<SessionFile> SessionFiles(const ExportPlan& plan) {
  std::vector<SessionFile> files;
  for (const ExportTable& table : plan.tables) {
    const double interval = TableInterval(plan, table);
    if (!files.empty() && files.front().rows == table.time.count && files.front().interval == interval) {
      files.front().tables.push_back(&table);
      continue;
    }
    const std::string name = files.empty() ? names::WholeFileName(plan.baseName, "sr")
                                           : names::TableFileName(plan.baseName, table.tag, "sr");
    files.push_back({name, {&table}, table.time.count, interval});
  }
  return files;
}

std::size_t CountChannels(const ExportPlan& plan, const SessionFile& file, bool logic) {
  std::size_t count = 0;
  for (const ExportTable* table : file.tables) {
    if (IsLogic(plan, *table) == logic) count += table->channels.size();
  }
  return count;
}

std::size_t UnitSize(std::size_t probes) { return (probes + 7) / 8; }

void PutLine(std::string& text, const std::string& key, const std::string& value) {
  text += key + "=" + value + "\n";
}

void PutNumbered(std::string& text, const char* key, std::size_t number, const std::string& value) {
  std::string name = key;
  numtext::AppendInt(name, static_cast<std::int64_t>(number));
  PutLine(text, name, value);
}

// The ini text: the probes numbered from 1, the analog channels after them.
std::string Metadata(const ExportPlan& plan, const SessionFile& file) {
  const std::size_t probes = CountChannels(plan, file, true);
  std::string text = "[global]\n";
  // The libsigrok release that reads and writes this version of the files.
  PutLine(text, "sigrok version", "0.5.2");
  text += "\n[device 1]\n";
  // The logic chunks' name, given only when there are some (a reader looks for them).
  if (probes > 0) PutLine(text, "capturefile", "logic-1");
  PutLine(text, "total probes", numtext::IntText(static_cast<std::int64_t>(probes)));
  PutLine(text, "samplerate", numtext::IntText(static_cast<std::int64_t>(WholeSampleRate(file.interval, 1ull << 62))));
  PutLine(text, "total analog", numtext::IntText(static_cast<std::int64_t>(CountChannels(plan, file, false))));
  std::size_t probe = 0;
  std::size_t analog = probes;
  for (const ExportTable* table : file.tables) {
    const capture::GroupInfo& group = plan.info.groups[table->group];
    for (const std::size_t c : table->channels) {
      if (IsLogic(plan, *table)) PutNumbered(text, "probe", ++probe, group.channels[c].uniqueName);
      else PutNumbered(text, "analog", ++analog, group.channels[c].uniqueName);
    }
  }
  if (probes > 0) PutLine(text, "unitsize", numtext::IntText(static_cast<std::int64_t>(UnitSize(probes))));
  return text;
}

std::string ChunkName(std::string prefix, std::size_t chunk) {
  numtext::AppendInt(prefix, static_cast<std::int64_t>(chunk));
  return prefix;
}

bool PutChunk(ZipWriter& zip, const std::string& name, const void* bytes, std::size_t size) {
  return zip.Begin(name, size) && zip.Put(bytes, size) && zip.End();
}

// A table's rows gathered into chunks of kChunkRows: `gather` adds a piece's
// rows, `flush` writes the chunk numbered `chunk` of what was gathered.
template <typename Gather, typename Flush>
ResultCode StreamChunks(const ExportPlan& plan, const ExportTable& table, Progress& progress, Gather gather,
                        Flush flush, bool& written) {
  std::uint64_t gathered = 0;
  std::size_t chunk = 0;
  written = true;
  const ResultCode code = StreamRows(
      plan, table.group, table.channels, table.time,
      [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows, std::span<const double>) {
        for (std::size_t done = 0; done < rows && written;) {
          const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(rows - done, kChunkRows - gathered));
          gather(piece, first + done, take);
          gathered += take;
          done += take;
          if (gathered == kChunkRows) {
            written = flush(++chunk);
            gathered = 0;
          }
        }
        progress.Add(rows);
        return written;
      },
      capture::SampleParts::Values);
  if (code == RC_OK && written && gathered > 0) written = flush(++chunk);
  return code;
}

// The analog channels of a table as analog-1-K-N, K from `firstIndex` on.
ResultCode WriteAnalog(const ExportPlan& plan, const ExportTable& table, std::size_t firstIndex, ZipWriter& zip,
                       Progress& progress, bool& written) {
  std::vector<std::vector<float>> chunks(table.channels.size());
  const auto gather = [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows) {
    for (std::size_t c = 0; c < chunks.size(); ++c) {
      const auto values = piece.columns[c].values.subspan(first, rows);
      chunks[c].insert(chunks[c].end(), values.begin(), values.end());
    }
  };
  const auto flush = [&](std::size_t chunk) {
    for (std::size_t c = 0; c < chunks.size(); ++c) {
      std::string prefix = "analog-1-";
      numtext::AppendInt(prefix, static_cast<std::int64_t>(firstIndex + c));
      if (!PutChunk(zip, ChunkName(prefix + "-", chunk), chunks[c].data(), chunks[c].size() * sizeof(float))) {
        return false;
      }
      chunks[c].clear();
    }
    return true;
  };
  return StreamChunks(plan, table, progress, gather, flush, written);
}

// The digital lines of a table as logic-1-N: line k of the table in bit k.
ResultCode WriteLogic(const ExportPlan& plan, const ExportTable& table, std::size_t unitSize, ZipWriter& zip,
                      Progress& progress, bool& written) {
  std::vector<std::uint8_t> chunk;
  const auto gather = [&](const capture::SamplePiece& piece, std::size_t first, std::size_t rows) {
    const std::size_t start = chunk.size();
    chunk.resize(start + rows * unitSize, 0);
    for (std::size_t line = 0; line < piece.columns.size(); ++line) {
      const auto levels = piece.columns[line].levels.subspan(first, rows);
      const auto bit = static_cast<std::uint8_t>(1u << (line % 8));
      std::uint8_t* row = chunk.data() + start + line / 8;
      for (std::size_t i = 0; i < rows; ++i, row += unitSize) {
        if (levels[i] != 0) *row |= bit;
      }
    }
  };
  const auto flush = [&](std::size_t number) {
    const bool put = PutChunk(zip, ChunkName("logic-1-", number), chunk.data(), chunk.size());
    chunk.clear();
    return put;
  };
  return StreamChunks(plan, table, progress, gather, flush, written);
}

ResultCode WriteSession(const ExportPlan& plan, const SessionFile& session, Progress& progress, std::string& message) {
  OutputFile file(plan.folder, session.name);
  const std::size_t probes = CountChannels(plan, session, true);
  if (probes > kMostProbes) {
    message = file.FinalPath() + " would hold more than 64 digital lines; choose fewer with --channels";
    return RC_BAD_WAVEFORM_PARAMETER;
  }
  ZipWriter zip(file);
  const auto failed = [&] {
    message = file.FailureText();
    return RC_WRITE_FAILED;
  };
  if (!file.Open() || !zip.Add("version", "2") || !zip.Add("metadata", Metadata(plan, session))) return failed();
  std::size_t analogIndex = probes + 1;
  for (const ExportTable* table : session.tables) {
    bool written = true;
    const ResultCode code = IsLogic(plan, *table)
                                ? WriteLogic(plan, *table, UnitSize(probes), zip, progress, written)
                                : WriteAnalog(plan, *table, analogIndex, zip, progress, written);
    if (!written) return failed();
    if (code != RC_OK) return code;
    if (!IsLogic(plan, *table)) analogIndex += table->channels.size();
  }
  if (!zip.Finish()) return failed();
  return plan.outputs->Add(file, message) ? RC_OK : RC_WRITE_FAILED;
}

}  // namespace

std::vector<std::string> SigrokFileNames(const ExportPlan& plan) {
  std::vector<std::string> names;
  for (const SessionFile& file : SessionFiles(plan)) names.push_back(file.name);
  return names;
}

ResultCode WriteSigrokFiles(const ExportPlan& plan, Progress& progress, std::string& message) {
  for (const SessionFile& file : SessionFiles(plan)) {
    if (const ResultCode code = WriteSession(plan, file, progress, message); code != RC_OK) return code;
  }
  return RC_OK;
}

}  // namespace exports
