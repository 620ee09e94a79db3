#include "capture/capture_text.h"

#include <cmath>

#include "text/number_text.h"

namespace capture {

namespace {

// The powers of 1000 from 1e-24 to 1e24 and their prefixes.
constexpr double kPowers[] = {1e-24, 1e-21, 1e-18, 1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1.0,
                              1e3,   1e6,   1e9,   1e12,  1e15,  1e18,  1e21, 1e24};
constexpr const char* kPrefixes[] = {"y", "z", "a", "f", "p", "n", "u", "m", "", "k", "M", "G", "T", "P", "E", "Z", "Y"};
constexpr int kUnitPower = 8;
constexpr int kHighestPower = 16;

// Four significant digits of a mantissa in [1, 1000), without trailing zeros.
void AppendMantissa(std::string& text, double mantissa) {
  const double size = std::fabs(mantissa);
  const int decimals = size >= 100 ? 1 : (size >= 10 ? 2 : 3);
  std::string digits = numtext::FixedText(mantissa, numtext::FixedFormat{decimals, 0, false, false});
  if (digits.find('.') != std::string::npos) {
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  text += digits;
}

std::string Plural(std::uint64_t count, const char* one, const char* many) {
  std::string text = numtext::IntText(static_cast<std::int64_t>(count));
  text += ' ';
  text += count == 1 ? one : many;
  return text;
}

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
  if (interval == 0.0) return "no time base, every row at " + EngineeringText(firstTime, "s");
  std::string text = "every " + EngineeringText(interval, "s") + " (" + EngineeringText(1.0 / interval, "S/s") + ")";
  text += ", from " + EngineeringText(firstTime, "s");
  if (rows > 0) {
    const double last = firstTime + static_cast<double>(rows - 1) * interval;
    text += " to " + EngineeringText(last, "s");
  }
  return text;
}

std::string ScaleText(const ChannelInfo& channel) {
  std::string text = EngineeringText(channel.voltsPerDivision, channel.unit.c_str());
  text += "/div, offset ";
  text += EngineeringText(channel.offset, channel.unit.c_str());
  return text;
}

void AppendWaveformGroup(std::string& text, const GroupInfo& group) {
  text += "  " + group.name + ": " + ChannelNames(group) + "; " + Plural(group.rows, "point", "points");
  const bool ownTimeBases = !group.channels.empty() && group.channels.front().ownTimeBase;
  if (!ownTimeBases) text += ", " + TimeBaseText(group.rows, group.firstTime, group.sampleInterval);
  text += "\n";
  for (const ChannelInfo& channel : group.channels) {
    if (!channel.scaled && !channel.ownTimeBase) continue;
    text += "    " + ShownName(channel) + ": ";
    if (channel.scaled) text += ScaleText(channel);
    if (channel.ownTimeBase) {
      text += "; " + Plural(channel.rows, "point", "points") + ", " +
              TimeBaseText(channel.rows, channel.firstTime, channel.sampleInterval);
    }
    text += "\n";
  }
}

void AppendIdentity(std::string& text, const LogInfo& log) {
  text += "  model " + (log.modelNumber.empty() ? std::string("-") : log.modelNumber);
  text += ", serial " + (log.serialNumber.empty() ? std::string("-") : log.serialNumber);
  text += ", software " + (log.softwareVersion.empty() ? std::string("-") : log.softwareVersion);
  text += ", file version " + numtext::IntText(log.fileVersion) + "\n";
}

void AppendMeasureLog(std::string& text, const CaptureInfo& info) {
  AppendIdentity(text, info.log);
  text += "  started " + IsoDateText(info.log.startTime) + ", stopped " + IsoDateText(info.log.stopTime) + "\n";
  for (const GroupInfo& group : info.groups) {
    text += "  " + Plural(group.channels.size(), "trace", "traces") + ", " +
            Plural(info.log.records, "record", "records") + ", " +
            TimeBaseText(group.rows, group.firstTime, group.sampleInterval) + "\n";
    for (const ChannelInfo& channel : group.channels) {
      text += "    Trace " + numtext::IntText(channel.number + 1) + ": " + ShownName(channel) + ", " + channel.measureType +
              " of " + channel.measureSource + ", in " + channel.unit + "\n";
    }
  }
}

void AppendSampleLog(std::string& text, const CaptureInfo& info) {
  AppendIdentity(text, info.log);
  text += "  started " + IsoDateText(info.log.startTime) + "\n";
  for (const GroupInfo& group : info.groups) {
    text += "  " + Plural(group.channels.size(), "channel", "channels") + ", " +
            Plural(info.log.frames, "frame", "frames") + " of up to 2500 samples, " +
            Plural(static_cast<std::uint64_t>(std::max(0, info.log.pointCount)), "point", "points") +
            " announced, every " + EngineeringText(group.sampleInterval, "s") + " (" +
            EngineeringText(info.log.sampleRate, "S/s") + "), from " + EngineeringText(group.firstTime, "s") + "\n";
    for (const ChannelInfo& channel : group.channels) text += "    " + ShownName(channel) + ": " + ScaleText(channel) + "\n";
  }
}

}  // namespace

std::string EngineeringText(double value, const char* unit) {
  std::string text;
  if (!std::isfinite(value) || value == 0.0) {
    text = std::isnan(value) ? "nan" : (value == 0.0 ? "0" : (value > 0 ? "inf" : "-inf"));
  } else {
    int power = static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3.0)) + kUnitPower;
    power = power < 0 ? 0 : (power > kHighestPower ? kHighestPower : power);
    double mantissa = value / kPowers[power];
    // Rounding may carry a mantissa to 1000: the next prefix takes it.
    if (std::fabs(mantissa) >= 999.95 && power < kHighestPower) mantissa = value / kPowers[++power];
    AppendMantissa(text, mantissa);
    text += ' ';
    text += kPrefixes[power];
    text += unit;
    return text;
  }
  if (*unit != '\0') text += ' ';
  return text + unit;
}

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
  return where;
}

std::string CaptureInfoSummary(const CaptureInfo& info, const std::string& file) {
  std::string text = file + ": ";
  switch (info.family) {
    case FAMILY_WAVEFORM: text += std::string("waveform, ") + LayoutName(info.layout) + " layout\n"; break;
    case FAMILY_MEASURE_LOG: text += "measurement log\n"; break;
    case FAMILY_SAMPLE_LOG: text += "sample log\n"; break;
    case FAMILY_UNKNOWN: text += "unknown\n"; break;
  }
  if (info.code != RC_OK) text += std::string("  cannot be converted: ") + ResultCodeAnsiText(info.code) + "\n";
  if (info.family == FAMILY_WAVEFORM) {
    for (const GroupInfo& group : info.groups) AppendWaveformGroup(text, group);
  } else if (info.family == FAMILY_MEASURE_LOG && !info.groups.empty()) {
    AppendMeasureLog(text, info);
  } else if (info.family == FAMILY_SAMPLE_LOG && !info.groups.empty()) {
    AppendSampleLog(text, info);
  }
  if (!info.outputs.empty()) {
    text += "  writes:";
    for (const std::string& output : info.outputs) text += " " + output;
    text += "\n";
  }
  for (const Warning& warning : info.warnings) text += "  warning: " + WarningText(warning, info) + "\n";
  return text;
}

}  // namespace capture
