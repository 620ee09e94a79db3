// The channels that the exports, the pictures and Python take, from the
// text of --channels ("CH1,CH3,D0-D7,F2,CH1_2": the channels' unique names,
// and ranges of numbered names).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "capture/capture.h"
#include "base/wording.h"

namespace capture {

// For each group of `info`, the indexes of its channels that `text` names,
// in file order; every channel when `text` is empty. False, with a message
// naming the entry and the channels there are (worded for the command line
// or the dialog), when an entry names none.
bool SelectChannels(const CaptureInfo& info, std::string_view text,
                    std::vector<std::vector<std::size_t>>& selected, std::string& message,
                    options::OptionWording wording = options::OptionWording::CommandLine);

}  // namespace capture
