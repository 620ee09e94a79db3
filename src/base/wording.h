// How a message tells the user to set an option: as the command line's flag
// ("add --overwrite"), as the dialog's control ("tick Replace existing files
// in Options") or as Python's keyword argument ("pass overwrite=True").
#pragma once

namespace options {

enum class OptionWording { CommandLine, Dialog, Python };

}  // namespace options
