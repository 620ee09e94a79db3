#include "job/conversion_job.h"

#include <cstdio>
#include <cstring>

#include "export/export.h"
#include "export/output_names.h"
#include "job/job_request.h"
#include "job/recognise.h"
#include "job/status.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "platform/platform.h"
#include "waveform/waveform.h"

namespace {

// The exports go where the classic files go: the output folder, or the
// current directory.
ResultCode ExportToFolder(const std::string& input, const std::string& outputFolder,
                          const options::ExportSettings& settings, const exports::Picture& picture,
                          std::vector<std::string>& outputs, std::string& message) {
  const auto directory = platform::OutputFolderOr(outputFolder);
  if (!directory) return RC_PATH_ERROR;
  if (settings.format == options::OutputFormat::Classic) {
    return exports::WritePictureAlone(input, *directory, picture, outputs, message);
  }
  return exports::ExportCapture(input, *directory, settings, picture, outputs, message);
}

// The classic output of the input's family.
ResultCode ConvertClassic(const std::string& input, ConversionOptions& options) {
  const std::string& folder = options.outputFolder;
  MeasureLogHeader measureHeader;
  SampleLogHeader sampleHeader;
  InitMeasureLogHeader(measureHeader);
  InitSampleLogHeader(sampleHeader);
  std::string output;
  const InputKind kind = RecogniseInput(input.c_str());
  switch (kind.family) {
    case FAMILY_MEASURE_LOG:
      MakeOutputPath(output, input.c_str(), folder);
      return ConvertMeasureLog(input.c_str(), measureHeader, output.c_str());
    case FAMILY_SAMPLE_LOG:
      MakeOutputPath(output, input.c_str(), folder);
      return ConvertSampleLog(input.c_str(), sampleHeader, output.c_str());
    case FAMILY_WAVEFORM: return ConvertRecognisedWaveform(options, input.c_str(), kind, nullptr);
    case FAMILY_UNKNOWN: break;
  }
  return kind.code;
}

}  // namespace

int MakeOutputPath(std::string& out, const char* in) { return MakeOutputPath(out, in, std::string()); }

int MakeOutputPath(std::string& out, const char* in, const std::string& folder) {
  if (in == nullptr) return 1;
  if (platform::LastFolderSeparator(in) == std::string_view::npos) return 1;
  const std::string name = names::LogCsvName(in);
  if (name.empty()) return 1;
  const auto directory = platform::OutputFolderOr(folder);
  if (!directory) return 1;
  out = names::InFolder(*directory, name);
  return 0;
}

ResultCode ConvertInput(const std::string& input, const std::string& outputFolder,
                        const options::OptionValues& values, std::string& message,
                        std::vector<std::string>& outputs, const exports::PictureDrawer& drawPicture) {
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;
  options.outputFolder = outputFolder;
  options::ExportSettings settings;
  if (!options::ResolveSettings(values, settings, message)) return RC_BAD_WAVEFORM_PARAMETER;
  const exports::Picture picture{exports::PictureExtension(values), drawPicture};
  if (settings.format != options::OutputFormat::Classic) {
    return ExportToFolder(input, outputFolder, settings, picture, outputs, message);
  }
  const ResultCode code = ConvertClassic(input, options);
  if (code != RC_OK || !picture.wanted()) return code;
  return ExportToFolder(input, outputFolder, settings, picture, outputs, message);
}

int ConversionWorker() {
  std::string input;
  options::OptionValues values;
  {
    platform::Lock lock(g_pathMutex);
    input = g_inputPath;
    values = JobOptionsLocked();
  }
  PostStatus(STATUS_STARTED, 0);
  std::string message;
  std::vector<std::string> outputs;
  const ResultCode code = ConvertInput(input, std::string(), values, message, outputs);
  exports::SetJobMessage(message);
  PostStatus(STATUS_FINISHED, code);
  return 0;
}

ResultCode RunJob(const JobRequest& request, ConversionStatusSink& sink, std::string* message,
                  std::vector<std::string>* outputs) {
  const ThreadStatusSink own(&sink);
  PostStatus(STATUS_STARTED, 0);
  std::string text;
  std::vector<std::string> written;
  const ResultCode code =
      ConvertInput(request.inputPath, request.outputFolder, request.options, text, written, request.drawPicture);
  if (message != nullptr) *message = std::move(text);
  if (outputs != nullptr) *outputs = std::move(written);
  PostStatus(STATUS_FINISHED, code);
  return code;
}

void StartConversionJob() {
  platform::StartDetachedThread([] { ConversionWorker(); });
}
