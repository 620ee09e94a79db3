// The channels an export takes, from the text of --channels
// ("CH1,CH3,D0-D7,F2": names as --info shows them, and ranges of numbered
// names).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "capture/capture.h"
#include "options/option_table.h"

namespace exports {

// For each group of `info`, the indexes of its channels that `text` names,
// in file order; every channel when `text` is empty. False, with a message
// naming the entry and the channels there are (worded for the command line
// or the dialog), when an entry names none.
bool SelectChannels(const capture::CaptureInfo& info, std::string_view text,
                    std::vector<std::vector<std::size_t>>& selected, std::string& message,
                    options::OptionWording wording = options::OptionWording::CommandLine);

}  // namespace exports
