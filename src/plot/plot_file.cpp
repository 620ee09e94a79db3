#include "plot/plot_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

#include "capture/channel_selection.h"
#include "platform/output_names.h"
#include "options/export_settings.h"
#include "plot/picture_settings.h"
#include "base/status.h"
#include "platform/output_files.h"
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

// Draws into a temporary of this run beside `folder`/`name` (`draw` takes its
// path), then renames it over the final name; never through a link there.
template <typename Draw>
ResultCode ThroughTemporary(const std::string& folder, const std::string& name, Draw draw, std::string* message) {
  const std::string path = names::InFolder(folder, name);
  platform::TemporaryFile temporary;
  int error = 0;
  if (platform::LookAtOutputPath(path).link) error = ELOOP;
  if (error == 0 && temporary.Create(folder, name, error)) {
    temporary.ShareWithOtherWriters();
    const ResultCode code = draw(temporary.Path());
    if (code != RC_OK) return code;
    if (temporary.RenameTo(path, true, error)) return RC_OK;
  }
  if (message != nullptr) *message = WriteFailureMessage(path, error);
  return RC_WRITE_FAILED;
}

ResultCode WriteFigureFile(const Figure& figure, const std::string& path, PlotFormat format, PlotSize size) {
  const std::size_t separator = platform::LastFolderSeparator(path);
  const std::string folder = separator == std::string::npos ? "." : path.substr(0, separator);
  const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  return ThroughTemporary(folder, name, [&](const std::string& partial) {
    return RenderFigureFile(figure, partial, format, size) == RC_OK ? RC_OK : RC_WRITE_FAILED;
  }, nullptr);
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
  options::ExportSettings settings;
  options::PictureSettings picture;
  std::string error;
  if (!options::ResolveSettings(values, settings, error) || !options::ResolvePicture(settings, picture, error) ||
      picture.format == PlotFormat::None) {
    return {};
  }
  return [picture](const std::string& inputPath, const std::string& picturePath, std::string& message) {
    return DrawPlotFile(inputPath.c_str(), picturePath, picture.format, picture.size, picture.selection, &message);
  };
}

ResultCode WritePlotFile(const char* inputPath, const std::string& outputFolder, PlotFormat format, PlotSize size,
                         const PlotSelection& selection, std::string* message) {
  if (format == PlotFormat::None) return RC_OK;
  const std::string name = PlotFileName(inputPath, format);
  const std::string folder = outputFolder.empty() ? platform::CurrentDirectory().value_or(".") : outputFolder;
  return ThroughTemporary(folder, name, [&](const std::string& partial) {
    return DrawPlotFile(inputPath, partial, format, size, selection, message);
  }, message);
}

}  // namespace plot
