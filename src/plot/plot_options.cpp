/*
 * Turns the picture options' text into a format and a size, and names the picture's file. The
 * parsers answer bad text with false and leave the caller's value as it was, so a default set
 * beforehand survives.
 */
#include "plot/plot_file.h"

#include "platform/output_names.h"
#include "text/number_text.h"

namespace plot {

namespace {

bool ParseSide(std::string_view text, int& side) {
  std::uint64_t value = 0;
  // The range is checked on the 64-bit value, before the cast, so a huge number cannot wrap into
  // an accepted int.
  if (!numtext::ParseCount(text, value) || value < kSmallestSide || value > kLargestSide) return false;
  side = static_cast<int>(value);
  return true;
}

}  // namespace

bool ParsePlotFormat(std::string_view text, PlotFormat& format) {
  if (text == "none") format = PlotFormat::None;
  else if (text == "png") format = PlotFormat::Png;
  else if (text == "svg") format = PlotFormat::Svg;
  else if (text == "pdf") format = PlotFormat::Pdf;
  else return false;
  return true;
}

bool ParsePlotSize(std::string_view text, PlotSize& size) {
  const std::size_t cross = text.find_first_of("xX");
  // Both sides are read into a local, so "1200x100", with a good width but too small a height,
  // leaves size untouched.
  PlotSize parsed;
  if (cross == std::string_view::npos || !ParseSide(text.substr(0, cross), parsed.width) ||
      !ParseSide(text.substr(cross + 1), parsed.height)) {
    return false;
  }
  size = parsed;
  return true;
}

bool CanWritePlotFormat(PlotFormat format) {
#ifdef _WIN32
  return format == PlotFormat::Png || format == PlotFormat::None;
#else
  (void)format;
  return true;
#endif
}

std::string PlotExtension(PlotFormat format) {
  switch (format) {
    case PlotFormat::None: return {};
    case PlotFormat::Svg: return "svg";
    case PlotFormat::Pdf: return "pdf";
    case PlotFormat::Png: break;
  }
  return "png";
}

std::string PlotFileName(const char* inputPath, PlotFormat format) {
  // None has no extension of its own, so its name is built as a PNG's.
  const std::string extension = PlotExtension(format == PlotFormat::None ? PlotFormat::Png : format);
  return names::WholeFileName(names::BaseName(inputPath != nullptr ? inputPath : ""), extension);
}

}  // namespace plot
