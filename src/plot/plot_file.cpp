#include "plot/plot_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "text/number_text.h"
#include "waveform/waveform.h"

namespace plot {

namespace {

std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

const char* Extension(PlotFormat format) {
  switch (format) {
    case PlotFormat::Svg: return ".svg";
    case PlotFormat::Pdf: return ".pdf";
    default: return ".png";
  }
}

bool ParseSide(std::string_view text, int& side) {
  std::uint64_t value = 0;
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
  const std::size_t cross = text.find('x');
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

std::string PlotFileName(const char* inputPath, PlotFormat format) {
  ConversionOptions options{};
  return MakeBaseName(options, inputPath) + Extension(format);
}

ResultCode WriteFigureFile(const Figure& figure, const std::string& path, PlotFormat format, PlotSize size) {
  const std::string partial = path + ".part";
  std::error_code error;
  if (RenderFigureFile(figure, partial, format, size) == RC_OK) {
    std::filesystem::rename(Utf8Path(partial), Utf8Path(path), error);
    if (!error) return RC_OK;
  }
  std::filesystem::remove(Utf8Path(partial), error);
  return RC_WRITE_FAILED;
}

ResultCode WritePlotFile(const char* inputPath, const std::string& outputFolder, PlotFormat format, PlotSize size,
                         const PlotSelection& selection, std::string* message) {
  if (format == PlotFormat::None) return RC_OK;
  FigureRequest request;
  request.columns = static_cast<std::size_t>(size.width);
  request.channels = selection.channels;
  request.from = selection.from;
  request.to = selection.to;
  Figure figure;
  // The fonts load (some 10 ms on Linux) while the capture is read.
  std::thread text;
  try {
    text = std::thread(PrepareFigureText);
  } catch (const std::system_error&) {
    // Loaded by the first text drawn instead.
  }
  const ResultCode code = BuildFigure(inputPath, request, figure, message);
  if (text.joinable()) text.join();
  if (code != RC_OK) return code;
  std::string path = outputFolder;
  if (!path.empty() && !platform::IsFolderSeparator(path.back())) path += platform::kFolderSeparator;
  path += PlotFileName(inputPath, format);
  return WriteFigureFile(figure, path, format, size);
}

}  // namespace plot
