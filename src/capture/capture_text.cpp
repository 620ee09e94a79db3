/*
 * Turns the facts held in a CaptureInfo into lines of text for a person to read.
 * CaptureInfoSummary builds the list from the top down: a heading chosen by family, a line for a
 * failing code, the groups through the helper for that family, then the output names and the
 * warnings. The helpers append to the one list they are handed and keep no state between calls, so
 * the order of calls is the order of the lines. Indentation shows the nesting: two spaces for
 * facts of the file or a group, four for a channel.
 */
#include "capture/capture_text.h"

#include <cmath>

#include "text/number_text.h"

namespace capture {

namespace {

using numtext::EngineeringText;

// Only a count of exactly 1 takes the singular, so an empty group reads "0 points".
std::string Plural(std::uint64_t count, const char* one, const char* many) {
  std::string text = numtext::IntText(static_cast<std::int64_t>(count));
  text += ' ';
  text += count == 1 ? one : many;
  return text;
}

// Names are joined by single spaces. A channel without a name still takes a place in the list, so
// the reader can see that it exists.
std::string ChannelNames(const GroupInfo& group) {
  std::string names;
  for (const ChannelInfo& channel : group.channels) {
    if (!names.empty()) names += ' ';
    names += channel.name.empty() ? std::string("(unnamed)") : ShownName(channel);
  }
  return names.empty() ? std::string("no channels") : names;
}

// "every 1 ns (1 GS/s), from -7 us to 7 us" for rows of a time base.
std::string TimeBaseText(std::uint64_t rows, double firstTime, double interval) {
  // Must come before the rate below, which divides by the interval.
  if (interval == 0.0) return "no time base, every row at " + EngineeringText(firstTime, "s");
  std::string text = "every " + EngineeringText(interval, "s") + " (" + EngineeringText(1.0 / interval, "S/s") + ")";
  text += ", from " + EngineeringText(firstTime, "s");
  if (rows > 0) {
    // The last row lies rows - 1 intervals after the first: 14001 rows from -7 us at 1 ns end at
    // -7 us + 14000 ns = 7 us. The check for rows > 0 also keeps the unsigned rows - 1 from
    // wrapping round for an empty group.
    const double last = firstTime + static_cast<double>(rows - 1) * interval;
    text += " to " + EngineeringText(last, "s");
  }
  return text;
}

std::string ScaleText(const ChannelInfo& channel) {
  std::string text = EngineeringText(channel.voltsPerDivision, channel.unit);
  text += "/div, offset ";
  text += EngineeringText(channel.offset, channel.unit);
  return text;
}

void AddWaveformGroup(SummaryLines& lines, const GroupInfo& group) {
  std::string line = "  " + group.name + ": " + ChannelNames(group) + "; " + Plural(group.rows, "point", "points");
  // The first channel decides for the whole group: if it has its own time base, the heading leaves
  // the group's out and the channel lines below give theirs. A group without channels shows the
  // group's.
  const bool ownTimeBases = !group.channels.empty() && group.channels.front().ownTimeBase;
  if (!ownTimeBases) line += ", " + TimeBaseText(group.rows, group.firstTime, group.sampleInterval);
  lines.push_back(std::move(line));
  for (const ChannelInfo& channel : group.channels) {
    // A channel with neither a scale nor a time base of its own has nothing to add to its name,
    // which the heading already lists.
    if (!channel.scaled && !channel.ownTimeBase) continue;
    line = "    " + ShownName(channel) + ": ";
    if (channel.scaled) line += ScaleText(channel);
    if (channel.ownTimeBase) {
      // Uses the channel's own row count, since a channel may hold fewer rows than its group.
      line += "; " + Plural(channel.rows, "point", "points") + ", " +
              TimeBaseText(channel.rows, channel.firstTime, channel.sampleInterval);
    }
    lines.push_back(std::move(line));
  }
}

// An empty text shows as "-", so that all four labels keep a value beside them.
void AddIdentity(SummaryLines& lines, const LogInfo& log) {
  std::string line = "  model " + (log.modelNumber.empty() ? std::string("-") : log.modelNumber);
  line += ", serial " + (log.serialNumber.empty() ? std::string("-") : log.serialNumber);
  line += ", software " + (log.softwareVersion.empty() ? std::string("-") : log.softwareVersion);
  line += ", file version " + numtext::IntText(log.fileVersion);
  lines.push_back(std::move(line));
}

void AddMeasureLog(SummaryLines& lines, const CaptureInfo& info) {
  AddIdentity(lines, info.log);
  lines.push_back("  started " + IsoDateText(info.log.startTime) + ", stopped " + IsoDateText(info.log.stopTime));
  for (const GroupInfo& group : info.groups) {
    lines.push_back("  " + Plural(group.channels.size(), "trace", "traces") + ", " +
                    Plural(info.log.records, "record", "records") + ", " +
                    TimeBaseText(group.rows, group.firstTime, group.sampleInterval));
    for (const ChannelInfo& channel : group.channels) {
      // Channel numbers count from 0 here and traces from 1: number 0 is shown as "Trace 1".
      lines.push_back("    Trace " + numtext::IntText(channel.number + 1) + ": " + ShownName(channel) + ", " +
                      channel.measureType + " of " + channel.measureSource + ", in " + channel.unit);
    }
  }
}

void AddSampleLog(SummaryLines& lines, const CaptureInfo& info) {
  AddIdentity(lines, info.log);
  lines.push_back("  started " + IsoDateText(info.log.startTime));
  for (const GroupInfo& group : info.groups) {
    // The announced point count is signed, so it is raised to at least 0 before the cast to
    // unsigned; a count of -5 reads "0 points". The line gives a start time but no end, and takes
    // the rate from the log rather than from the interval.
    lines.push_back("  " + Plural(group.channels.size(), "channel", "channels") + ", " +
                    Plural(info.log.frames, "frame", "frames") + " of up to 2500 samples, " +
                    Plural(static_cast<std::uint64_t>(std::max(0, info.log.pointCount)), "point", "points") +
                    " announced, every " + EngineeringText(group.sampleInterval, "s") + " (" +
                    EngineeringText(info.log.sampleRate, "S/s") + "), from " + EngineeringText(group.firstTime, "s"));
    for (const ChannelInfo& channel : group.channels) lines.push_back("    " + ShownName(channel) + ": " + ScaleText(channel));
  }
}

}  // namespace

// Fixed widths keep the fields aligned: month 3 becomes "03" and millisecond 7 becomes "007". No
// time zone is appended.
std::string IsoDateText(const LogDate& date) {
  std::string text;
  numtext::AppendInt(text, date.year, 4, true);
  text += '-';
  numtext::AppendInt(text, date.month, 2, true);
  text += '-';
  numtext::AppendInt(text, date.day, 2, true);
  text += 'T';
  numtext::AppendInt(text, date.hour, 2, true);
  text += ':';
  numtext::AppendInt(text, date.minute, 2, true);
  text += ':';
  numtext::AppendInt(text, date.second, 2, true);
  text += '.';
  numtext::AppendInt(text, date.millisecond, 3, true);
  return text;
}

std::string WarningText(const Warning& warning, const CaptureInfo& info) {
  const std::string where = warning.group.empty() ? std::string() : warning.group + ": ";
  switch (warning.kind) {
    case WarningKind::TooManyRows:
      // The warning carries only the group's name, so the row count is looked up by that name and
      // the first match is used. If no group matches, the text after the loop does without the
      // number.
      for (const GroupInfo& group : info.groups) {
        if (group.name == warning.group) {
          return where + numtext::IntText(static_cast<std::int64_t>(group.rows)) +
                 " rows, more than a spreadsheet holds (1048576)";
        }
      }
      return where + "more rows than a spreadsheet holds (1048576)";
    case WarningKind::PastTheEnd:
      return warning.group.empty() ? "the file is shorter than its header announces"
                                   : where + "announced longer than the file";
    case WarningKind::NothingToWrite: return "nothing enabled: a conversion writes no file";
  }
  // Reached only by a kind that has no case above; the result is then just the group prefix, or
  // empty without a group.
  return where;
}

SummaryLines CaptureInfoSummary(const CaptureInfo& info, const std::string& file) {
  SummaryLines lines;
  switch (info.family) {
    case FAMILY_WAVEFORM: lines.push_back(file + ": waveform, " + LayoutName(info.layout) + " layout"); break;
    case FAMILY_MEASURE_LOG: lines.push_back(file + ": measurement log"); break;
    case FAMILY_SAMPLE_LOG: lines.push_back(file + ": sample log"); break;
    case FAMILY_UNKNOWN: lines.push_back(file + ": unknown"); break;
  }
  // A failing code does not end the summary: whatever groups, outputs and warnings the info holds
  // are still listed after it.
  if (info.code != RC_OK) lines.push_back(std::string("  cannot be converted: ") + ResultCodeAnsiText(info.code));
  if (info.family == FAMILY_WAVEFORM) {
    for (const GroupInfo& group : info.groups) AddWaveformGroup(lines, group);
  } else if (info.family == FAMILY_MEASURE_LOG && !info.groups.empty()) {
    // Without groups the whole log section is left out, including the model and dates that
    // AddMeasureLog would write before its loop. The sample log below follows the same rule.
    AddMeasureLog(lines, info);
  } else if (info.family == FAMILY_SAMPLE_LOG && !info.groups.empty()) {
    AddSampleLog(lines, info);
  }
  if (!info.outputs.empty()) {
    std::string line = "  writes:";
    for (const std::string& output : info.outputs) line += " " + output;
    lines.push_back(std::move(line));
  }
  for (const Warning& warning : info.warnings) lines.push_back("  warning: " + WarningText(warning, info));
  return lines;
}

}  // namespace capture
