#include "job/conversion_job.h"

#include <cstdio>
#include <cstring>

#include "export/export.h"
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
                          const options::ExportSettings& settings, std::string& message) {
  const auto directory = platform::OutputFolderOr(outputFolder);
  if (!directory) return RC_PATH_ERROR;
  return exports::ExportCapture(input, *directory, settings, message);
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
  const std::string_view path(in);
  const std::size_t separator = platform::LastFolderSeparator(path);
  if (separator == std::string_view::npos) return 1;
  std::string name(path.substr(separator + 1));
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return 1;
  name.replace(dot, std::string::npos, ".csv");
  const auto directory = platform::OutputFolderOr(folder);
  if (!directory) return 1;
  out = *directory + platform::kFolderSeparator + name;
  return 0;
}

ResultCode ConvertInput(const std::string& input, const std::string& outputFolder,
                        const options::OptionValues& values, std::string& message) {
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;
  options.outputFolder = outputFolder;
  options::ExportSettings settings;
  if (!options::ResolveSettings(values, settings, message)) return RC_BAD_WAVEFORM_PARAMETER;
  if (settings.format != options::OutputFormat::Classic) return ExportToFolder(input, outputFolder, settings, message);
  return ConvertClassic(input, options);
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
  const ResultCode code = ConvertInput(input, std::string(), values, message);
  exports::SetJobMessage(message);
  PostStatus(STATUS_FINISHED, code);
  return 0;
}

ResultCode RunJob(const JobRequest& request, ConversionStatusSink& sink, std::string* message) {
  const ThreadStatusSink own(&sink);
  PostStatus(STATUS_STARTED, 0);
  std::string text;
  const ResultCode code = ConvertInput(request.inputPath, request.outputFolder, request.options, text);
  if (message != nullptr) *message = std::move(text);
  PostStatus(STATUS_FINISHED, code);
  return code;
}

void StartConversionJob() {
  platform::StartDetachedThread([] { ConversionWorker(); });
}
