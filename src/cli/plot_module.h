// Draws a capture's picture: on Linux through the plot module, loaded on
// the first picture (plot_module_abi.h), on Windows by the program itself.
#pragma once

#include <string>

#include "base/result_code.h"
#include "plot/plot_file.h"

// plot::DrawPlotFile's answer, into the file `picturePath` as it is;
// RC_WRITE_FAILED with `message` when the module cannot be loaded.
ResultCode DrawPlotFileOnDemand(const char* inputPath, const std::string& picturePath, plot::PlotFormat format,
                                plot::PlotSize size, const plot::PlotSelection& selection, std::string& message);
