#include "export/export.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "capture/capture_json.h"
#include "export/channel_selection.h"
#include "export/export_plan.h"
#include "export/output_file.h"
#include "job/job_stop.h"
#include "job/status.h"
#include "platform/platform.h"
#include "text/number_text.h"
#include "waveform/time_base.h"

namespace exports {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Rows per piece of the capture model: its buffers stay within the processor's cache.
constexpr std::size_t kRowsPerPiece = 16384;

platform::Mutex g_messageMutex;
std::string g_jobMessage;

std::string BaseNameOf(const std::string& path) {
  const std::size_t separator = platform::LastFolderSeparator(path);
  std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

bool SampleLogWindow(const ExportPlan& plan, const capture::GroupInfo& group) {
  return plan.windowed && !group.uniformTimes;
}

// The rows of a uniformly timed base in the window.
TimeBase UniformBase(const ExportPlan& plan, std::uint64_t rows, double firstTime, double interval, bool ownTimes) {
  capture::GroupInfo timing;
  timing.rows = rows;
  timing.firstTime = firstTime;
  timing.sampleInterval = interval;
  TimeBase base;
  base.rows = capture::RowsInTimeWindow(timing, plan.from, plan.to);
  base.rows.last = std::min(base.rows.last, rows);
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
  base = TimeBase{};
  base.rows = {0, group.rows};
  base.count = group.rows;
  if (!SampleLogWindow(plan, group)) return RC_OK;
  base.count = 0;
  return StreamRows(plan, g, {channels.front()}, base, [&](const capture::SamplePiece&, std::size_t, std::size_t rows,
                                                             std::span<const double>) {
    base.count += rows;
    return true;
  });
}

// Array and variable names hold letters, digits and '_' (MATLAB's rule) and never repeat.
std::string ArrayName(const std::string& wanted, const std::vector<ExportArray>& arrays) {
  std::string name = wanted;
  for (char& c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) c = '_';
  }
  const auto taken = [&](const std::string& candidate) {
    return std::any_of(arrays.begin(), arrays.end(), [&](const ExportArray& a) { return a.name == candidate; });
  };
  std::string unique = name;
  for (int n = 2; taken(unique); ++n) {
    unique = name + "_";
    numtext::AppendInt(unique, n);
  }
  return unique;
}

void AddArray(ExportPlan& plan, ExportArray array, const std::string& wanted) {
  array.name = ArrayName(wanted, plan.arrays);
  plan.arrays.push_back(std::move(array));
}

std::vector<std::string> UniqueChannelNames(const capture::GroupInfo& group) {
  std::vector<std::string> names;
  for (const capture::ChannelInfo& channel : group.channels) {
    std::string name = channel.name;
    for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n) {
      name = channel.name + "_";
      numtext::AppendInt(name, n);
    }
    names.push_back(name);
  }
  return names;
}

// The tables and arrays of one group's selected channels.
ResultCode PlanGroup(ExportPlan& plan, std::size_t g, const std::vector<std::size_t>& channels) {
  const capture::GroupInfo& group = plan.info.groups[g];
  const std::vector<std::string>& names = plan.channelNames[g];
  TimeBase groupBase;
  if (const ResultCode code = GroupBase(plan, g, channels, groupBase); code != RC_OK) return code;

  // Channels of their own time base share a table only when all share one interval.
  const auto own = [&](std::size_t c) { return group.channels[c].ownTimeBase; };
  const bool allOwn = std::all_of(channels.begin(), channels.end(), own);
  const bool oneInterval = std::all_of(channels.begin(), channels.end(), [&](std::size_t c) {
    return group.channels[c].sampleInterval == group.channels[channels.front()].sampleInterval;
  });
  const auto ownBase = [&](const std::vector<std::size_t>& members) {
    const capture::ChannelInfo& first = group.channels[members.front()];
    std::uint64_t rows = 0;
    for (std::size_t c : members) rows = std::max(rows, group.channels[c].rows);
    return UniformBase(plan, rows, first.firstTime, first.sampleInterval, true);
  };
  if (!allOwn) {
    plan.tables.push_back({g, group.name, channels, groupBase});
  } else if (oneInterval) {
    plan.tables.push_back({g, group.name, channels, ownBase(channels)});
  } else {
    for (std::size_t c : channels) plan.tables.push_back({g, group.name + "_" + names[c], {c}, ownBase({c})});
  }

  ExportArray time{.name = {}, .group = g, .channel = channels.front(), .isTime = true, .time = groupBase};
  AddArray(plan, time, group.name + "_time");
  for (std::size_t c : channels) {
    const capture::ChannelInfo& channel = group.channels[c];
    ExportArray values{.name = {}, .group = g, .channel = c, .isLevels = group.kind == capture::GroupKind::Digital, .time = groupBase};
    if (channel.ownTimeBase) values.time = UniformBase(plan, channel.rows, channel.firstTime, channel.sampleInterval, true);
    AddArray(plan, values, group.name + "_" + names[c]);
    if (channel.ownTimeBase) {
      ExportArray ownTime = values;
      ownTime.isTime = true;
      ownTime.isLevels = false;
      AddArray(plan, ownTime, group.name + "_" + names[c] + "_time");
    }
  }
  return RC_OK;
}

}  // namespace

ResultCode MakePlan(ExportPlan& plan, std::string& message) {
  if (!plan.reader) plan.info = capture::ReadCaptureInfo(plan.inputPath.c_str(), plan.reader);
  if (plan.info.code != RC_OK) return plan.info.code;
  for (std::size_t g = 0; g < plan.info.groups.size(); ++g) {
    if (const ResultCode code = capture::CountGroupRows(*plan.reader, plan.info, g); code != RC_OK) {
      return code;
    }
  }
  plan.from = plan.settings.from.value_or(-kInfinity);
  plan.to = plan.settings.to.value_or(kInfinity);
  plan.windowed = plan.settings.from.has_value() || plan.settings.to.has_value();
  std::vector<std::vector<std::size_t>> selected;
  if (!SelectChannels(plan.info, plan.settings.channels, selected, message)) return RC_BAD_WAVEFORM_PARAMETER;
  for (const capture::GroupInfo& group : plan.info.groups) plan.channelNames.push_back(UniqueChannelNames(group));
  for (std::size_t g = 0; g < selected.size(); ++g) {
    if (selected[g].empty()) continue;
    if (const ResultCode code = PlanGroup(plan, g, selected[g]); code != RC_OK) return code;
  }
  plan.infoJson = capture::CaptureInfoJson(plan.info, plan.inputPath)
                      .dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                  "\n";
  return RC_OK;
}

namespace {

std::vector<std::string> FinalNames(const ExportPlan& plan) {
  std::vector<std::string> names;
  switch (plan.settings.format) {
    case options::OutputFormat::Csv: names = CsvFileNames(plan); break;
    case options::OutputFormat::Wav: names = WavFileNames(plan); break;
    case options::OutputFormat::Npz: names = {plan.baseName + ".npz"}; break;
    case options::OutputFormat::Mat: names = {plan.baseName + ".mat"}; break;
    case options::OutputFormat::Classic:
    case options::OutputFormat::None: return names;
  }
  if (plan.settings.format == options::OutputFormat::Csv || plan.settings.format == options::OutputFormat::Wav) {
    names.push_back(InfoFileName(plan));
  }
  return names;
}

// Rows every writer streams, for the progress bar.
std::uint64_t RowsToStream(const ExportPlan& plan) {
  std::uint64_t rows = 0;
  const bool binary = plan.settings.format == options::OutputFormat::Npz ||
                      plan.settings.format == options::OutputFormat::Mat;
  if (binary) {
    for (const ExportArray& array : plan.arrays) rows += array.time.count;
  } else {
    for (const ExportTable& table : plan.tables) rows += table.time.count;
  }
  return std::max<std::uint64_t>(rows, 1);
}

ResultCode WriteFormat(const ExportPlan& plan, Progress& progress, std::string& message) {
  switch (plan.settings.format) {
    case options::OutputFormat::Csv: {
      const ResultCode code = WriteCsvFiles(plan, progress, message);
      return code != RC_OK ? code : WriteInfoFile(plan, message);
    }
    case options::OutputFormat::Wav: {
      const ResultCode code = WriteWavFiles(plan, progress, message);
      return code != RC_OK ? code : WriteInfoFile(plan, message);
    }
    case options::OutputFormat::Npz: return WriteNpzFile(plan, progress, message);
    case options::OutputFormat::Mat: return WriteMatFile(plan, progress, message);
    case options::OutputFormat::Classic:
    case options::OutputFormat::None: break;
  }
  return RC_OK;
}

}  // namespace

std::string OutputPath(const ExportPlan& plan, const std::string& name) {
  return plan.folder + platform::kFolderSeparator + name;
}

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
  request.parts = filter ? capture::SampleParts::TimesAndValues : parts;
  std::vector<double> ownTimes;
  const capture::SampleConsumer consumer = [&](const capture::SamplePiece& piece) {
    std::span<const double> times = piece.times;
    if (base.ownTimes && request.parts != capture::SampleParts::Values) {
      ownTimes.resize(piece.rows);
      for (std::size_t i = 0; i < piece.rows; ++i) {
        ownTimes[i] = RowTime(base.firstTime, base.sampleInterval, static_cast<std::int64_t>(piece.firstRow + i));
      }
      times = ownTimes;
    }
    if (!filter) return consume(piece, 0, piece.rows, times);
    // A sample log's rows in the window come in runs between its frames' gaps.
    const auto inWindow = [&](std::size_t i) { return times[i] >= plan.from && times[i] <= plan.to; };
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
  if (plan.reader) return capture::StreamSamples(*plan.reader, plan.info, request, consumer);
  return capture::StreamSamples(plan.inputPath.c_str(), plan.info, request, consumer);
}

void Progress::Add(std::uint64_t rows) {
  done += rows;
  const int percent = static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
  if (percent == reported) return;
  reported = percent;
  ReportProgress(static_cast<float>(percent) / 100.0f);
}

std::string InfoFileName(const ExportPlan& plan) { return plan.baseName + "_info.json"; }

ResultCode WriteInfoFile(const ExportPlan& plan, std::string& message) {
  OutputFile file(plan.folder, InfoFileName(plan));
  if (!file.Open() || !file.Write(plan.infoJson) || !file.Commit(plan.settings.overwrite)) {
    message = "cannot write " + file.FinalPath();
    return RC_WRITE_FAILED;
  }
  return RC_OK;
}

ResultCode ExportCapture(const std::string& inputPath, const std::string& outputFolder,
                         const options::ExportSettings& settings, std::string& message) {
  message.clear();
  try {
    ExportPlan plan;
    plan.inputPath = inputPath;
    plan.folder = outputFolder;
    plan.baseName = BaseNameOf(inputPath);
    plan.settings = settings;
    ReportProgress(0.0f);
    if (const ResultCode code = MakePlan(plan, message); code != RC_OK) return code;
    if (!plan.settings.overwrite) {
      for (const std::string& name : FinalNames(plan)) {
        if (PathExists(OutputPath(plan, name))) {
          message = OutputPath(plan, name) + " exists already; add --overwrite to replace it";
          return RC_WRITE_FAILED;
        }
      }
    }
    Progress progress;
    progress.total = RowsToStream(plan);
    const ResultCode code = WriteFormat(plan, progress, message);
    if (code == RC_OK) ReportProgress(1.0f);
    // A stop refuses the writes after it: the files in the making are dropped.
    if (code != RC_OK && JobStopRequested()) return RC_STOPPED;
    return code;
  } catch (const std::bad_alloc&) {
    return RC_MALLOC_FAILED;
  }
}

void SetJobMessage(const std::string& message) {
  platform::Lock lock(g_messageMutex);
  g_jobMessage = message;
}

std::string TakeJobMessage() {
  platform::Lock lock(g_messageMutex);
  std::string message;
  message.swap(g_jobMessage);
  return message;
}

}  // namespace exports
