#include "plot/plot_file.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include "capture/channel_selection.h"
#include "platform/output_names.h"
#include "options/export_settings.h"
#include "platform/platform.h"

namespace plot {

namespace {

std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A picture of a window that selects no sample of the file is refused, as
// an export of it is (capture::CheckTimeWindow).
ResultCode CheckWindow(const char* inputPath, const PlotSelection& selection, std::string* message) {
  if (!selection.from && !selection.to) return RC_OK;
  std::shared_ptr<const capture::CaptureReader> reader;
  const capture::CaptureInfo info = capture::ReadCaptureInfo(inputPath, reader);
  capture::ChannelSelection wanted;
  std::string refusal;
  // A file or a channel list that cannot be used is BuildFigure's to report.
  if (info.code != RC_OK || !reader || !capture::SelectChannels(info, selection.channels, wanted, refusal)) return RC_OK;
  const ResultCode code = capture::CheckTimeWindow(*reader, info, wanted, selection.from, selection.to, refusal);
  if (code != RC_OK && message != nullptr) *message = refusal;
  return code;
}

}  // namespace

ResultCode WriteFigureFile(const Figure& figure, const std::string& path, PlotFormat format, PlotSize size) {
  const std::size_t separator = platform::LastFolderSeparator(path);
  const std::size_t nameAt = separator == std::string::npos ? 0 : separator + 1;
  const std::string partial = path.substr(0, nameAt) + names::TemporaryName(path.substr(nameAt));
  std::error_code error;
  if (RenderFigureFile(figure, partial, format, size) == RC_OK) {
    std::filesystem::rename(Utf8Path(partial), Utf8Path(path), error);
    if (!error) return RC_OK;
  }
  std::filesystem::remove(Utf8Path(partial), error);
  return RC_WRITE_FAILED;
}

ResultCode DrawPlotFile(const char* inputPath, const std::string& path, PlotFormat format, PlotSize size,
                        const PlotSelection& selection, std::string* message) {
  if (format == PlotFormat::None) return RC_OK;
  FigureRequest request;
  request.columns = static_cast<std::size_t>(size.width);
  request.channels = selection.channels;
  request.from = selection.from;
  request.to = selection.to;
  Figure figure;
  // The text's face loads while the capture is read (a few ms; some 10 ms
  // where fontconfig has to find it).
  std::thread text;
  try {
    text = std::thread(PrepareFigureText);
  } catch (const std::system_error&) {
    // Loaded by the first text drawn instead.
  }
  ResultCode code = CheckWindow(inputPath, selection, message);
  if (code == RC_OK) code = BuildFigure(inputPath, request, figure, message);
  if (text.joinable()) text.join();
  if (code != RC_OK) return code;
  if (RenderFigureFile(figure, path, format, size) == RC_OK) return RC_OK;
  std::error_code error;
  std::filesystem::remove(Utf8Path(path), error);
  if (message != nullptr) *message = "cannot write " + path;
  return RC_WRITE_FAILED;
}

exports::PictureDrawer PictureDrawerFor(const options::OptionValues& values) {
  PlotFormat format = PlotFormat::None;
  PlotSize size;
  options::ExportSettings settings;
  std::string error;
  if (!ParsePlotFormat(options::OptionValue(values, "plot"), format) || format == PlotFormat::None ||
      !ParsePlotSize(options::OptionValue(values, "plot-size"), size) ||
      !options::ResolveSettings(values, settings, error)) {
    return {};
  }
  const PlotSelection selection{settings.channels, settings.from, settings.to};
  return [=](const std::string& inputPath, const std::string& picturePath, std::string& message) {
    return DrawPlotFile(inputPath.c_str(), picturePath, format, size, selection, &message);
  };
}

ResultCode WritePlotFile(const char* inputPath, const std::string& outputFolder, PlotFormat format, PlotSize size,
                         const PlotSelection& selection, std::string* message) {
  if (format == PlotFormat::None) return RC_OK;
  const std::string name = PlotFileName(inputPath, format);
  const std::string folder = outputFolder.empty() ? platform::CurrentDirectory().value_or(".") : outputFolder;
  const std::string path = names::InFolder(folder, name);
  const std::string partial = names::InFolder(folder, names::TemporaryName(name));
  ResultCode code = DrawPlotFile(inputPath, partial, format, size, selection, message);
  if (code != RC_OK) return code;
  std::error_code error;
  std::filesystem::rename(Utf8Path(partial), Utf8Path(path), error);
  if (!error) return RC_OK;
  std::filesystem::remove(Utf8Path(partial), error);
  if (message != nullptr) *message = "cannot write " + path;
  return RC_WRITE_FAILED;
}

}  // namespace plot
