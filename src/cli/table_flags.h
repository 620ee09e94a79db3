// The command line's flags for every option of the options table.
#pragma once

#include <CLI/CLI.hpp>

#include "options/option_table.h"

// Adds one flag per option offered on the command line; each value given
// lands in `values` under the option's name (a Flag as "1").
void AddTableFlags(CLI::App& app, options::OptionValues& values);
