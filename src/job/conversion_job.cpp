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

// The job's steps between started and finished: resolve the options, then
// the classic conversion of the input's family or its export.
ResultCode ConvertInput(const JobRequest& request, std::string& message) {
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;
  options.outputFolder = request.outputFolder;
  options::ExportSettings settings;
  if (!options::ResolveSettings(request.options, settings, message)) return RC_BAD_WAVEFORM_PARAMETER;
  settings.wording = request.wording;
  if (settings.format != options::OutputFormat::Classic) {
    return ExportToFolder(request.inputPath, request.outputFolder, settings, message);
  }
  return ConvertClassic(request.inputPath, options);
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

JobResult RunJob(const JobRequest& request, ConversionStatusSink& sink) {
  const ThreadStatusSink own(&sink);
  PostStatus(STATUS_STARTED, 0);
  JobResult result;
  result.code = ConvertInput(request, result.message);
  if (result.message.empty()) result.message = own.Message();
  sink.Finish(result);
  PostStatus(STATUS_FINISHED, result.code);
  return result;
}
