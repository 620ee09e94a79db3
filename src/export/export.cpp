/*
 * Turns one capture into files of the chosen format, or draws its picture alone. ExportCapture
 * fills an ExportPlan through MakePlan, which reads the capture's description, resolves channels
 * and time window, and lays the rows out twice: as tables and as named arrays. The format's writer
 * then pulls samples through StreamRows and reports to Progress, while finished files gather in an
 * OutputSet. Nothing takes its final name before OutputSet::Commit, so the plan, the name checks
 * and the info text must all be ready before writing, and the commit comes last.
 */
#include "export/export.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <new>
#include <optional>

#include <nlohmann/json.hpp>

#include "capture/capture_json.h"
#include "capture/channel_selection.h"
#include "export/export_plan.h"
#include "export/formats.h"
#include "export/output_file.h"
#include "platform/output_names.h"
#include "base/job_stop.h"
#include "base/status.h"
#include "platform/output_files.h"
#include "platform/platform.h"
#include "text/number_text.h"
#include "waveform/time_base.h"

namespace exports {

namespace {

// Stands in for a bound the user left out, so that the window code can compare against from and to
// without asking whether they were set.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Rows per piece of the capture model: its buffers stay within the processor's cache.
constexpr std::size_t kRowsPerPiece = 16384;


// True when rows must be picked by reading their times: a sample log's times follow no formula, so
// no row range can be computed for the window. GroupBase and StreamRows both decide by this, which
// keeps the counted rows equal to the streamed ones.
bool SampleLogWindow(const ExportPlan& plan, const capture::GroupInfo& group) {
  return plan.windowed && !group.uniformTimes;
}

// The rows of a uniformly timed base in the window.
TimeBase UniformBase(const ExportPlan& plan, std::uint64_t rows, double firstTime, double interval, bool ownTimes) {
  // Only the three timing fields are filled in, so that a channel's own time base can go through
  // the same window computation as a group's.
  capture::GroupInfo timing;
  timing.rows = rows;
  timing.firstTime = firstTime;
  timing.sampleInterval = interval;
  TimeBase base;
  base.rows = capture::RowsInTimeWindow(timing, plan.from, plan.to);
  // The window may reach past the record. With 1000 rows and a computed range of 400 to 1200, last
  // becomes 1000 and the count 600.
  base.rows.last = std::min(base.rows.last, rows);
  // The row numbers are unsigned: for a window beside the record, first can lie at or past last,
  // and a plain subtraction would wrap to a huge count instead of 0.
  base.count = base.rows.last > base.rows.first ? base.rows.last - base.rows.first : 0;
  base.ownTimes = ownTimes;
  base.firstTime = firstTime;
  base.sampleInterval = interval;
  return base;
}

// A group's own rows in the window; a sample log's are counted by reading its times.
ResultCode GroupBase(const ExportPlan& plan, std::size_t g, const std::vector<std::size_t>& channels, TimeBase& base) {
  const capture::GroupInfo& group = plan.info.groups[g];
  if (group.uniformTimes) {
    base = UniformBase(plan, group.rows, group.firstTime, group.sampleInterval, false);
    return RC_OK;
  }
  // For a sample log the range stays the whole group even with a window, and only count shrinks.
  // Code that needs the number of rows written must therefore use count, not last minus first.
  base = TimeBase{};
  base.rows = {0, group.rows};
  base.count = group.rows;
  if (!SampleLogWindow(plan, group)) return RC_OK;
  base.count = 0;
  // One channel is enough to count by, since the rows of a group share their times; channels must
  // not be empty here, which MakePlan sees to by skipping groups without a selection. StreamRows
  // reads the range of base but not its count, so the count can grow during the walk.
  return StreamRows(plan, g, {channels.front()}, base, [&](const capture::SamplePiece&, std::size_t, std::size_t rows,
                                                             std::span<const double>) {
    base.count += rows;
    return true;
  });
}

// Array and variable names hold letters, digits and '_' (MATLAB's rule) and never repeat.
std::string ArrayName(const std::string& wanted, const std::vector<ExportArray>& arrays) {
  // Works byte by byte, so a character of two UTF-8 bytes becomes two underscores. Different
  // wanted names can thus end up equal, which the numbering below resolves.
  std::string name = wanted;
  for (char& c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) c = '_';
  }
  const auto taken = [&](const std::string& candidate) {
    return std::any_of(arrays.begin(), arrays.end(), [&](const ExportArray& a) { return a.name == candidate; });
  };
  std::string unique = name;
  // The first array keeps the bare name and later ones count from 2: if "A_CH_1" is taken, the
  // next becomes "A_CH_1_2". Each candidate is checked too, as a channel may already bear that
  // very name.
  for (int n = 2; taken(unique); ++n) {
    unique = name + "_";
    numtext::AppendInt(unique, n);
  }
  return unique;
}

// The name is settled against the arrays already in the plan, so the order of the calls decides
// which of two equal names gets the number.
void AddArray(ExportPlan& plan, ExportArray array, const std::string& wanted) {
  array.name = ArrayName(wanted, plan.arrays);
  plan.arrays.push_back(std::move(array));
}

// The tables and arrays of one group's selected channels.
ResultCode PlanGroup(ExportPlan& plan, std::size_t g, const std::vector<std::size_t>& channels) {
  // Tables and arrays are planned side by side whatever the format; RowsToStream and the writers
  // later use the one the format needs. The channels share groupBase unless they carry a time base
  // of their own.
  const capture::GroupInfo& group = plan.info.groups[g];
  TimeBase groupBase;
  if (const ResultCode code = GroupBase(plan, g, channels, groupBase); code != RC_OK) return code;

  // Channels of their own time base share a table only when all share one interval.
  const auto own = [&](std::size_t c) { return group.channels[c].ownTimeBase; };
  const bool allOwn = std::all_of(channels.begin(), channels.end(), own);
  const bool oneInterval = std::all_of(channels.begin(), channels.end(), [&](std::size_t c) {
    return group.channels[c].sampleInterval == group.channels[channels.front()].sampleInterval;
  });
  // The shared base runs as long as the longest member, with the first member's start and
  // interval. Columns of shorter members have no value in the rows past their own record.
  const auto ownBase = [&](const std::vector<std::size_t>& members) {
    const capture::ChannelInfo& first = group.channels[members.front()];
    std::uint64_t rows = 0;
    for (std::size_t c : members) rows = std::max(rows, group.channels[c].rows);
    return UniformBase(plan, rows, first.firstTime, first.sampleInterval, true);
  };
  // As soon as one selected channel follows the group's times, the table has the group's rows for
  // all of them; only the arrays below keep the separate time bases.
  if (!allOwn) {
    plan.tables.push_back({g, group.name, channels, groupBase});
  } else if (oneInterval) {
    plan.tables.push_back({g, group.name, channels, ownBase(channels)});
  } else {
    // Different intervals cannot share one time column, so each channel gets its own table:
    // channels CH1 and CH2 of a group named A give the tags A_CH1 and A_CH2.
    for (std::size_t c : channels) plan.tables.push_back({g, group.name + "_" + group.channels[c].uniqueName, {c}, ownBase({c})});
  }

  // The group's time array goes in before its channels. ExportInfoJson relies on this order: it
  // takes the group's row count from the first time array it meets.
  ExportArray time{.name = {}, .group = g, .channel = channels.front(), .isTime = true, .time = groupBase};
  AddArray(plan, time, group.name + "_time");
  for (std::size_t c : channels) {
    const capture::ChannelInfo& channel = group.channels[c];
    ExportArray values{.name = {}, .group = g, .channel = c, .isLevels = group.kind == capture::GroupKind::Digital, .time = groupBase};
    if (channel.ownTimeBase) values.time = UniformBase(plan, channel.rows, channel.firstTime, channel.sampleInterval, true);
    AddArray(plan, values, group.name + "_" + channel.uniqueName);
    if (channel.ownTimeBase) {
      // Copied from the values so that both arrays have the same rows. The level flag must be
      // cleared: times are doubles of 8 bytes, while levels count as 1 byte each.
      ExportArray ownTime = values;
      ownTime.isTime = true;
      ownTime.isLevels = false;
      AddArray(plan, ownTime, group.name + "_" + channel.uniqueName + "_time");
    }
  }
  return RC_OK;
}

}  // namespace

// Fills info, window, tables and arrays of a plan whose input path, base name and settings are
// set. On failure the plan is incomplete and must not be written; message is filled for a bad
// selection or an empty window, other codes may come without one.
ResultCode MakePlan(ExportPlan& plan, std::string& message) {
  if (!plan.reader) plan.info = capture::ReadCaptureInfo(plan.inputPath.c_str(), plan.reader);
  if (plan.info.code != RC_OK) return plan.info.code;
  // The rows of every group must be known before PlanGroup, which derives all ranges and counts
  // from them.
  for (std::size_t g = 0; g < plan.info.groups.size(); ++g) {
    if (const ResultCode code = capture::CountGroupRows(*plan.reader, plan.info, g); code != RC_OK) {
      return code;
    }
  }
  plan.from = plan.settings.from.value_or(-kInfinity);
  plan.to = plan.settings.to.value_or(kInfinity);
  plan.windowed = plan.settings.from.has_value() || plan.settings.to.has_value();
  std::vector<std::vector<std::size_t>> selected;
  if (!capture::SelectChannels(plan.info, plan.settings.channels, selected, message, plan.settings.wording)) {
    return RC_BAD_WAVEFORM_PARAMETER;
  }
  for (std::size_t g = 0; g < selected.size(); ++g) {
    if (selected[g].empty()) continue;
    if (const ResultCode code = PlanGroup(plan, g, selected[g]); code != RC_OK) return code;
  }
  // A window beside the samples would write files of headers alone.
  const bool nothingSelected = std::none_of(plan.arrays.begin(), plan.arrays.end(), [](const ExportArray& array) {
    // Time arrays are left out of the test: a group whose channels all have their own time base
    // may still have group rows in the window though none of its values do.
    return !array.isTime && array.time.count > 0;
  });
  double spanFrom = 0, spanTo = 0;
  // Without a window, or when TimeSpan finds no span to name, an empty selection is not an error
  // and the plan goes on.
  if (plan.windowed && nothingSelected && capture::TimeSpan(*plan.reader, plan.info, selected, spanFrom, spanTo)) {
    message = capture::EmptyWindowMessage(plan.settings.from, plan.settings.to, spanFrom, spanTo);
    plan.windowSelectsNothing = true;
    return RC_BAD_WAVEFORM_PARAMETER;
  }
  return RC_OK;
}

namespace {

// The data files, NAME_info.json and the picture of a plan, in the order they are written.
std::vector<std::string> FinalNames(const ExportPlan& plan, const std::string& pictureExtension) {
  const ExportFormat& format = FormatEntry(plan.settings.format);
  std::vector<std::string> files;
  if (format.fileNames != nullptr) files = format.fileNames(plan);
  if (format.writesInfoFile) files.push_back(names::InfoFileName(plan.baseName));
  if (!pictureExtension.empty()) files.push_back(names::WholeFileName(plan.baseName, pictureExtension));
  return files;
}

// Rows the format's writer streams, for the progress bar.
std::uint64_t RowsToStream(const ExportPlan& plan) {
  std::uint64_t rows = 0;
  if (FormatEntry(plan.settings.format).streamsArrays) {
    for (const ExportArray& array : plan.arrays) rows += array.time.count;
  } else {
    for (const ExportTable& table : plan.tables) rows += table.time.count;
  }
  // At least 1, because Progress::Add divides by the total.
  return std::max<std::uint64_t>(rows, 1);
}

// The info file comes after the data files and only if they succeeded. A format without a writer
// leaves the capture's rows unread here.
ResultCode WriteFormat(const ExportPlan& plan, Progress& progress, std::string& message) {
  const ExportFormat& format = FormatEntry(plan.settings.format);
  if (format.write == nullptr) return RC_OK;
  const ResultCode code = format.write(plan, progress, message);
  if (code != RC_OK || !format.writesInfoFile) return code;
  return WriteInfoFile(plan, message);
}

// A bound that was not given becomes null in the JSON; the infinities in plan.from and plan.to are
// not used, as JSON has no number for them.
nlohmann::json WindowJson(const ExportPlan& plan) {
  const auto end = [](const std::optional<double>& time) { return time ? nlohmann::json(*time) : nlohmann::json(); };
  return {{"from", end(plan.settings.from)}, {"to", end(plan.settings.to)}};
}

// The object of --info --json as exported: the channels and rows written,
// the window, and the files written in place of the classic ones.
std::string ExportInfoJson(const ExportPlan& plan, const std::vector<std::string>& files) {
  // Starts from a copy of the whole description so that everything but the groups, warnings and
  // file list carries over unchanged.
  capture::CaptureInfo exported = plan.info;
  exported.groups.clear();
  for (std::size_t g = 0; g < plan.info.groups.size(); ++g) {
    capture::GroupInfo group = plan.info.groups[g];
    group.channels.clear();
    group.output.clear();
    bool timed = false;
    for (const ExportArray& array : plan.arrays) {
      if (array.group != g) continue;
      // Only the first time array sets the group's rows; later ones belong to single channels and
      // may have other lengths.
      if (array.isTime && !timed) {
        group.rows = array.time.count;
        group.rowsKnown = true;
        timed = true;
      }
      if (array.isTime) continue;
      capture::ChannelInfo channel = plan.info.groups[g].channels[array.channel];
      channel.rows = array.time.count;
      group.channels.push_back(channel);
    }
    for (const ExportTable& table : plan.tables) {
      // A file per table; the other formats of arrays write one file for all.
      const bool parquet = plan.settings.format == options::OutputFormat::Parquet;
      // A group split into several tables names just the first table's file here; the full list is
      // in outputs. For array formats other than Parquet the field stays empty.
      if (table.group == g && group.output.empty() && (parquet || !FormatEntry(plan.settings.format).streamsArrays)) {
        group.output = parquet ? ParquetFileName(plan, table)
                               : names::TableFileName(plan.baseName, table.tag, FormatEntry(plan.settings.format).name);
      }
    }
    if (!group.channels.empty()) exported.groups.push_back(std::move(group));
  }
  // Warnings about a group that is not exported go; those that name no group concern the capture
  // as a whole and stay.
  std::erase_if(exported.warnings, [&](const capture::Warning& warning) {
    return !warning.group.empty() && std::none_of(exported.groups.begin(), exported.groups.end(),
                                                  [&](const capture::GroupInfo& g) { return g.name == warning.group; });
  });
  exported.outputs = files;
  nlohmann::ordered_json object = capture::CaptureInfoJson(exported, plan.inputPath);
  object["window"] = WindowJson(plan);
  return capture::JsonText(object, 2) + "\n";
}

// Rows beyond which a look at the final names before writing spares work.
constexpr std::uint64_t kRowsWorthALook = 65536;

// The final names are looked at before anything is written (a link there, a
// file there without --overwrite, the input itself, a name the system
// refuses) when that spares work: a large input, or --overwrite, whose
// rename would replace a link. Otherwise the rename alone refuses (it never
// replaces without --overwrite), with the same message, and a small input
// costs no look per file.
ResultCode CheckFinalNames(const ExportPlan& plan, const std::vector<std::string>& files, std::uint64_t rows,
                           std::string& message) {
  if (!plan.settings.overwrite && rows <= kRowsWorthALook) return RC_OK;
  const std::optional<platform::FileId> input = platform::IdentifyFile(plan.inputPath.c_str());
  for (const std::string& name : files) {
    // An empty message means the name may be used, so the first refused name ends the look and
    // supplies the text. The input's identity is passed along to recognise the input under another
    // path.
    message = RefuseOutputPath(OutputPath(plan, name), plan.settings.overwrite, plan.settings.replaceHint, input);
    if (!message.empty()) return RC_WRITE_FAILED;
  }
  return RC_OK;
}

// With --overwrite: the files an earlier export of this input listed in its
// NAME_info.json that this one does not write again (csv parts beyond the
// new last one), so that the folder holds one export's files. Only names of
// this input's own exports count, whatever else the list holds.
std::vector<std::string> EarlierLeftovers(const ExportPlan& plan, const std::vector<std::string>& files) {
  if (!plan.settings.overwrite) return {};
  const std::string infoPath = OutputPath(plan, names::InfoFileName(plan.baseName));
  // Looked at after the final names: a link there has failed the input already.
  std::FILE* info = std::fopen(infoPath.c_str(), "rb");
  if (info == nullptr) return {};
  constexpr std::uint64_t kLongestInfo = 16 << 20;  // ours are a few kilobytes
  // Parsing without exceptions gives a discarded value for malformed text, and an oversized file
  // gives null. Neither is an object, so both end in an empty list below rather than a failed
  // export.
  const nlohmann::json earlier = platform::FileBytes(info) <= kLongestInfo ? nlohmann::json::parse(info, nullptr, false)
                                                                           : nlohmann::json();
  std::fclose(info);
  std::vector<std::string> leftovers;
  if (!earlier.is_object() || !earlier.contains("outputs") || !earlier["outputs"].is_array()) return leftovers;
  for (const nlohmann::json& listed : earlier["outputs"]) {
    if (!listed.is_string()) continue;
    const std::string name = listed.get<std::string>();
    // A name this export writes again must not be listed: the list is removed after the commit,
    // which would delete the new file.
    if (!names::IsExportFileName(plan.baseName, name) || std::find(files.begin(), files.end(), name) != files.end()) {
      continue;
    }
    const platform::OutputPathState state = platform::LookAtOutputPath(OutputPath(plan, name));
    if (state.exists && state.error == 0) leftovers.push_back(OutputPath(plan, name));
  }
  return leftovers;
}

// Draws into a temporary file registered with the set and leaves the commit to the caller, so a
// picture drawn along with data files appears together with them or not at all.
ResultCode DrawPicture(const std::string& inputPath, const std::string& folder, const std::string& baseName,
                       const Picture& picture, OutputSet& set, std::string& message) {
  const std::string name = names::WholeFileName(baseName, picture.extension);
  const std::string temporary = set.AddTemporary(folder, name, message);
  if (temporary.empty()) return RC_WRITE_FAILED;
  const std::string final = names::InFolder(folder, name);
  const ResultCode code = picture.draw(inputPath, temporary, message);
  // The user knows the picture by its final name.
  for (std::size_t at = message.find(temporary); at != std::string::npos; at = message.find(temporary, at)) {
    message.replace(at, temporary.size(), final);
    // The search resumes behind the inserted name, so the loop ends even if the final name were to
    // contain the temporary one.
    at += final.size();
  }
  return code;
}

}  // namespace

std::vector<std::string> ClassicFileNames(const ExportPlan& plan) { return plan.info.outputs; }

std::string PictureExtension(const options::ExportSettings& settings) {
  return settings.Picture() ? settings.plot : std::string();
}

std::string OutputPath(const ExportPlan& plan, const std::string& name) { return names::InFolder(plan.folder, name); }

// The common source of rows for the writers: asks the capture model for pieces and hands consume a
// piece, a first row within it, a row count and the times of the whole piece. One piece may lead
// to several calls or none. The times may lie in a buffer that the next piece overwrites, so
// consume must not keep them.
ResultCode StreamRows(const ExportPlan& plan, std::size_t group, const std::vector<std::size_t>& channels,
                      const TimeBase& base, const RowConsumer& consume,
                      capture::SampleParts parts) {
  if (base.rows.first >= base.rows.last) return RC_OK;
  capture::SampleRequest request;
  request.group = group;
  request.channels = channels;
  request.rows = base.rows;
  request.rowsPerPiece = kRowsPerPiece;
  const bool filter = SampleLogWindow(plan, plan.info.groups[group]);
  const capture::TimeWindow window(plan.from, plan.to, plan.info.groups[group].sampleInterval);
  // The window test below needs the times, so they are requested even when the caller asked for
  // values alone.
  request.parts = filter ? capture::SampleParts::TimesAndValues : parts;
  std::vector<double> ownTimes;
  const capture::SampleConsumer consumer = [&](const capture::SamplePiece& piece) {
    std::span<const double> times = piece.times;
    if (base.ownTimes && request.parts != capture::SampleParts::Values) {
      ownTimes.resize(piece.rows);
      for (std::size_t i = 0; i < piece.rows; ++i) {
        // Counting on from piece.firstRow lets the times continue from piece to piece instead of
        // restarting at each.
        ownTimes[i] = RowTime(base.firstTime, base.sampleInterval, static_cast<std::int64_t>(piece.firstRow + i));
      }
      times = ownTimes;
    }
    if (!filter) return consume(piece, 0, piece.rows, times);
    // A sample log's rows in the window come in runs between its frames' gaps.
    const auto inWindow = [&](std::size_t i) { return window.Holds(times[i]); };
    // With a window from 2 to 5 and times 1, 2, 3, 9, 4, consume is called for rows 1 and 2
    // together, then for row 4 alone. Indexes stay relative to the piece, so values and times line
    // up.
    for (std::size_t i = 0; i < piece.rows;) {
      if (!inWindow(i)) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < piece.rows && inWindow(end)) ++end;
      if (!consume(piece, i, end - i, times)) return false;
      i = end;
    }
    return true;
  };
  // An already open reader is used again; otherwise the capture is opened by its path.
  if (plan.reader) return capture::StreamSamples(*plan.reader, plan.info, request, consumer);
  return capture::StreamSamples(plan.inputPath.c_str(), plan.info, request, consumer);
}

double TableInterval(const ExportPlan& plan, const ExportTable& table) {
  return table.time.ownTimes ? table.time.sampleInterval : plan.info.groups[table.group].sampleInterval;
}

// Formats that store the rate as an integer get a value from 1 to largest. An interval of 1e-6
// gives 1000000, one of 3 seconds rounds to 0 and is raised to 1, and a zero or non-finite
// interval gives 1.
std::uint64_t WholeSampleRate(double interval, std::uint64_t largest) {
  const double rate = std::isfinite(interval) && interval != 0.0 ? std::round(1.0 / std::fabs(interval)) : 1.0;
  if (rate < 1.0) return 1;
  // Compared before the cast, since converting a double beyond the integer's range is undefined.
  return rate >= static_cast<double>(largest) ? largest : static_cast<std::uint64_t>(rate);
}

void Progress::Add(std::uint64_t rows) {
  done += rows;
  // Capped at the total, so the share never passes 100 even if more rows are added than planned.
  // Of 65536 rows, a piece of 16384 gives 25.
  const int percent = static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
  // Reports only when the whole percentage changes, which keeps many small additions from flooding
  // the receiver.
  if (percent == reported) return;
  reported = percent;
  ReportProgress(static_cast<float>(percent) / 100.0f);
}

// Writes the text ExportCapture prepared beforehand; infoJson and outputs of the plan must be set
// by then.
ResultCode WriteInfoFile(const ExportPlan& plan, std::string& message) {
  OutputFile file(plan.folder, names::InfoFileName(plan.baseName));
  if (!file.Open() || !file.Write(plan.infoJson)) {
    message = file.FailureText();
    return RC_WRITE_FAILED;
  }
  return plan.outputs->Add(file, message) ? RC_OK : RC_WRITE_FAILED;
}

std::vector<std::string> ExportFileNames(const std::string& inputPath, const options::ExportSettings& settings,
                                         const std::string& pictureExtension, ResultCode& code,
                                         std::string& message) {
  // Makes the full plan although nothing is written, because the names can depend on row counts: a
  // csv table splits into parts by maxRows.
  try {
    ExportPlan plan;
    plan.inputPath = inputPath;
    plan.baseName = names::BaseName(inputPath);
    plan.settings = settings;
    code = MakePlan(plan, message);
    if (code != RC_OK) return {};
    return FinalNames(plan, pictureExtension);
  } catch (const std::bad_alloc&) {
    code = RC_MALLOC_FAILED;
    return {};
  }
}

ResultCode ExportCapture(const std::string& inputPath, const std::string& outputFolder,
                         const options::ExportSettings& settings, const Picture& picture,
                         std::vector<std::string>& outputs, std::string& message) {
  message.clear();
  outputs.clear();
  try {
    ExportPlan plan;
    plan.inputPath = inputPath;
    plan.folder = outputFolder;
    plan.baseName = names::BaseName(inputPath);
    plan.settings = settings;
    ReportProgress(0.0f);
    // Planning comes first, so a bad selection or an empty window fails before any output exists.
    if (const ResultCode code = MakePlan(plan, message); code != RC_OK) return code;
    const std::vector<std::string> files = FinalNames(plan, picture.wanted() ? picture.extension : std::string());
    const std::uint64_t rows = RowsToStream(plan);
    if (const ResultCode code = CheckFinalNames(plan, files, rows, message); code != RC_OK) return code;
    plan.infoJson = ExportInfoJson(plan, files);
    OutputSet set(plan.settings.overwrite, plan.settings.replaceHint, inputPath);
    // The earlier info file is read now, while it still holds the old list; the files it names go
    // only once the new ones are in place.
    set.RemoveAfterCommit(EarlierLeftovers(plan, files));
    // The plan only borrows the set, which lives in this block; the writers add their finished
    // files through this pointer.
    plan.outputs = &set;
    Progress progress;
    progress.total = rows;
    ResultCode code = WriteFormat(plan, progress, message);
    if (code == RC_OK && picture.wanted()) code = DrawPicture(inputPath, plan.folder, plan.baseName, picture, set, message);
    // A stop refuses the writes after it: the files in the making are dropped.
    if (code == RC_OK && JobStopRequested()) code = RC_STOPPED;
    if (code == RC_OK && !set.Commit(message)) code = RC_WRITE_FAILED;
    // A stop can surface as a failed write or read, so any failure while a stop is requested is
    // reported as the stop. An export whose commit succeeded counts as done, even if a stop
    // arrives afterwards.
    if (code != RC_OK) return JobStopRequested() ? RC_STOPPED : code;
    outputs = set.Committed();
    ReportProgress(1.0f);
    return RC_OK;
  } catch (const std::bad_alloc&) {
    return RC_MALLOC_FAILED;
  }
}

ResultCode ExportCapture(const std::string& inputPath, const std::string& outputFolder,
                         const options::ExportSettings& settings, std::string& message) {
  std::vector<std::string> outputs;
  return ExportCapture(inputPath, outputFolder, settings, Picture{}, outputs, message);
}

ResultCode WritePictureAlone(const std::string& inputPath, const std::string& outputFolder,
                             const options::ExportSettings& settings, const Picture& picture,
                             std::vector<std::string>& outputs, std::string& message) {
  // Without a wanted picture this succeeds and leaves outputs untouched.
  if (!picture.wanted()) return RC_OK;
  const std::string baseName = names::BaseName(inputPath);
  const std::string path = names::InFolder(outputFolder, names::WholeFileName(baseName, picture.extension));
  // Checked before drawing at any size, unlike in CheckFinalNames, so that a refused name costs no
  // drawing.
  message = RefuseOutputPath(path, settings.overwrite, settings.replaceHint, platform::IdentifyFile(inputPath.c_str()));
  if (!message.empty()) return RC_WRITE_FAILED;
  OutputSet set(settings.overwrite, settings.replaceHint, inputPath);
  ResultCode code = DrawPicture(inputPath, outputFolder, baseName, picture, set, message);
  if (code == RC_OK && !set.Commit(message)) code = RC_WRITE_FAILED;
  if (code != RC_OK) return code;
  // Appends, where ExportCapture replaces: the caller's list may already hold files from other
  // steps.
  outputs.insert(outputs.end(), set.Committed().begin(), set.Committed().end());
  return RC_OK;
}

}  // namespace exports
