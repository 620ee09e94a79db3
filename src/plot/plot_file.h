// A capture's picture as a file: NAME.png (or .svg, .pdf) in an output
// folder, written under a temporary name and renamed when whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/export.h"
#include "base/result_code.h"
#include "options/option_table.h"
#include "plot/figure.h"

namespace plot {

enum class PlotFormat { None, Png, Svg, Pdf };

struct PlotSize {
  int width = 1200;
  int height = 800;
};
inline constexpr int kSmallestSide = 200;
inline constexpr int kLargestSide = 8192;

// "none", "png", "svg", "pdf"; false for anything else.
bool ParsePlotFormat(std::string_view text, PlotFormat& format);
// "WxH" (or "WXH") in pixels, each side from kSmallestSide to kLargestSide.
bool ParsePlotSize(std::string_view text, PlotSize& size);
// Whether this build draws the format (Windows: PNG only).
bool CanWritePlotFormat(PlotFormat format);

// What of the capture to draw: the command line's --channels, --from and --to.
struct PlotSelection {
  std::string channels;  // as typed; empty: every channel
  std::optional<double> from, to;
};

// "NAME.png" for the input "FOLDER/NAME.bin" (export/output_names.h).
std::string PlotFileName(const char* inputPath, PlotFormat format);

// Draws `figure` into the file `path` (per platform: Cairo or GDI+).
ResultCode RenderFigureFile(const Figure& figure, const std::string& path, PlotFormat format, PlotSize size);

// Loads what the figure's text needs (fonts, their tables) ahead of drawing,
// so that a thread can do it while the capture is read; safe on any thread.
void PrepareFigureText();

// Writes `figure` to `path` under a temporary name, renamed when whole:
// RC_OK or RC_WRITE_FAILED (and nothing left behind).
ResultCode WriteFigureFile(const Figure& figure, const std::string& path, PlotFormat format, PlotSize size);

// Reads `inputPath` and draws its picture into the file `path` as it is (the
// caller gives it its final name). RC_OK, the code of a file that cannot be
// read (with `message` for a channel list that names no channel there or a
// window that selects no sample of it, capture::CheckTimeWindow), or
// RC_WRITE_FAILED (with `message` naming the file); nothing is left at
// `path` on a failure.
ResultCode DrawPlotFile(const char* inputPath, const std::string& path, PlotFormat format, PlotSize size,
                        const PlotSelection& selection, std::string* message = nullptr);

// The extension of a format's file ("png"); empty for None.
std::string PlotExtension(PlotFormat format);

// The drawing a front end linked with this library gives its jobs
// (JobRequest::drawPicture): each input's picture as `values` ask for it
// (--plot, --plot-size, --channels, --from, --to), read as every front end
// reads them (options::ResolvePicture); empty without --plot or for values
// that cannot be used (the front end's check of the options reports those).
exports::PictureDrawer PictureDrawerFor(const options::OptionValues& values);

// Reads `inputPath` and writes its picture into `outputFolder` (empty: the
// current directory). RC_OK, the code of a file that cannot be read (with
// `message` for a channel list that names no channel there), or
// RC_WRITE_FAILED; nothing is left behind on a failure.
ResultCode WritePlotFile(const char* inputPath, const std::string& outputFolder, PlotFormat format, PlotSize size,
                         const PlotSelection& selection, std::string* message = nullptr);

}  // namespace plot
