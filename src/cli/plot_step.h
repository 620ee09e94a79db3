// The command line's picture of each file (--plot, --plot-size): drawn by
// the job with the rest of the file's outputs (or alone with --format none)
// through the on-demand plot module.
#pragma once

#include <string>

#include "export/export.h"
#include "base/result_code.h"
#include "options/export_settings.h"
#include "plot/picture_settings.h"
#include "plot/plot_file.h"

struct PlotStep {
  plot::PlotFormat format = plot::PlotFormat::None;
  plot::PlotSize size;
  plot::PlotSelection selection;
  bool dataFiles = true;  // false with --format none: the picture alone
};

// Reads the step from the resolved settings; false with a message for a
// picture value that cannot be used.
bool ReadPlotStep(const options::ExportSettings& settings, PlotStep& step, std::string& error);

// The drawing the jobs are given: nothing without --plot.
exports::PictureDrawer PlotDrawer(const PlotStep& step);

// Unless quiet, says on `stream` which picture a file that converted got.
void ReportPicture(const PlotStep& step, const std::string& file, const std::string& absolutePath, bool quiet,
                   std::FILE* stream);
