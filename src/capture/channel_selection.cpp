#include "capture/channel_selection.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "text/number_text.h"
#include "text/safe_text.h"

namespace capture {

namespace {

// A name split into its letters and its number: "D15" is {"D", 15}.
struct NumberedName {
  std::string_view prefix;
  std::uint64_t number = 0;
};

std::optional<NumberedName> SplitNumber(std::string_view name) {
  std::size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  NumberedName split{name.substr(0, digits)};
  if (digits == name.size() || !numtext::ParseCount(name.substr(digits), split.number)) return std::nullopt;
  return split;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Whether `entry` names the channel of unique name `channel`: the same name
// (or, for a name that is not UTF-8, the same as it is shown, with U+FFFD),
// or a range of one prefix that holds its number, either way round: "D0-D7",
// "D7-D0", "D0-7" (the prefix taken from the first end). A second trace of
// CH1 is CH1_2 alone: neither "CH1" nor "CH1-CH3" takes it.
bool Names(std::string_view entry, std::string_view channel) {
  if (SameText(entry, channel)) return true;
  if (!safetext::IsValidUtf8(channel) && SameText(entry, safetext::ValidUtf8(channel))) return true;
  const std::size_t dash = entry.find('-');
  if (dash == std::string_view::npos) return false;
  const auto first = SplitNumber(entry.substr(0, dash));
  const auto name = SplitNumber(channel);
  if (!first || !name || !SameText(first->prefix, name->prefix)) return false;
  auto last = SplitNumber(entry.substr(dash + 1));
  if (last && last->prefix.empty()) last->prefix = first->prefix;  // "D0-7"
  if (!last || !SameText(last->prefix, first->prefix)) return false;
  return name->number >= std::min(first->number, last->number) && name->number <= std::max(first->number, last->number);
}

std::string ChannelList(const CaptureInfo& info) {
  std::string list;
  for (const GroupInfo& group : info.groups) {
    for (const ChannelInfo& channel : group.channels) {
      if (!list.empty()) list += ',';
      list += channel.uniqueName;
    }
  }
  return list.empty() ? "none" : list;
}

// The channels for a reader: runs of three or more numbered names of one
// prefix shown as a range ("CH1, CH2, D0-D7").
std::string ShortChannelList(const CaptureInfo& info) {
  std::vector<std::string_view> names;
  for (const GroupInfo& group : info.groups) {
    for (const ChannelInfo& channel : group.channels) names.push_back(channel.uniqueName);
  }
  const auto follows = [](std::string_view before, std::string_view name) {
    const auto a = SplitNumber(before);
    const auto b = SplitNumber(name);
    return a && b && a->prefix == b->prefix && b->number == a->number + 1;
  };
  std::string list;
  for (std::size_t i = 0; i < names.size();) {
    std::size_t end = i + 1;
    while (end < names.size() && follows(names[end - 1], names[end])) ++end;
    if (!list.empty()) list += ", ";
    if (end - i >= 3) {
      list += std::string(names[i]) + "-" + std::string(names[end - 1]);
    } else {
      end = i + 1;
      list += names[i];
    }
    i = end;
  }
  return list.empty() ? "none" : list;
}

}  // namespace

bool SelectChannels(const CaptureInfo& info, std::string_view text,
                    std::vector<std::vector<std::size_t>>& selected, std::string& message,
                    options::OptionWording wording) {
  selected.assign(info.groups.size(), {});
  std::vector<std::string_view> entries;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view entry = Trimmed(text.substr(start, comma - start));
    if (!entry.empty()) entries.push_back(entry);
    start = comma + 1;
  }
  for (std::string_view entry : entries) {
    bool found = false;
    for (const GroupInfo& group : info.groups) {
      for (const ChannelInfo& channel : group.channels) found = found || Names(entry, channel.uniqueName);
    }
    if (!found) {
      message = wording == options::OptionWording::CommandLine
                    ? "--channels: \"" + std::string(entry) + "\" names no channel of this file (it has " +
                          ChannelList(info) + ")"
                    : "the file has no channel " + std::string(entry) + "; it has " + ShortChannelList(info);
      return false;
    }
  }
  for (std::size_t g = 0; g < info.groups.size(); ++g) {
    const auto& channels = info.groups[g].channels;
    for (std::size_t c = 0; c < channels.size(); ++c) {
      const bool wanted = entries.empty() || std::any_of(entries.begin(), entries.end(), [&](std::string_view e) {
                            return Names(e, channels[c].uniqueName);
                          });
      if (wanted) selected[g].push_back(c);
    }
  }
  return true;
}

}  // namespace capture
