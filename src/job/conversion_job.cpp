#include <cstdio>
#include <cstring>

#include "export/export.h"
#include "export/output_file.h"
#include "options/export_settings.h"
#include "platform/output_names.h"
#include "job/job_request.h"
#include "capture/recognise.h"
#include "base/status.h"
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
    return exports::WritePictureAlone(input, *directory, settings, picture, outputs, message);
  }
  return exports::ExportCapture(input, *directory, settings, picture, outputs, message);
}

// The classic output of the input's family; `written` receives the files it
// wrote into.
ResultCode ConvertClassic(const std::string& input, ConversionOptions& options, std::vector<std::string>& written) {
  const std::string& folder = options.outputFolder;
  MeasureLogHeader measureHeader;
  SampleLogHeader sampleHeader;
  InitMeasureLogHeader(measureHeader);
  InitSampleLogHeader(sampleHeader);
  std::string output;
  const InputKind kind = RecogniseInput(input.c_str());
  ResultCode code = kind.code;
  switch (kind.family) {
    case FAMILY_MEASURE_LOG:
    case FAMILY_SAMPLE_LOG:
      MakeOutputPath(output, input.c_str(), folder);
      code = kind.family == FAMILY_MEASURE_LOG ? ConvertMeasureLog(input.c_str(), measureHeader, output.c_str())
                                               : ConvertSampleLog(input.c_str(), sampleHeader, output.c_str());
      // A log's output is made only once its header is accepted.
      if (code == RC_OK || code == RC_WRITE_FAILED || code == RC_STOPPED) {
        if (exports::PathExists(output)) written.push_back(output);
      }
      break;
    case FAMILY_WAVEFORM:
      code = ConvertRecognisedWaveform(options, input.c_str(), kind, nullptr);
      written.insert(written.end(), options.written.begin(), options.written.end());
      break;
    case FAMILY_UNKNOWN: break;
  }
  return code;
}

// The job's steps between started and finished: resolve the options, then
// the classic conversion of the input's family or its export, and the
// picture when the options ask for one and the request can draw it.
ResultCode ConvertInput(const JobRequest& request, JobResult& result) {
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;
  options.outputFolder = request.outputFolder;
  options::ExportSettings settings;
  if (!options::ResolveSettings(request.options, settings, result.message, request.wording)) {
    return RC_BAD_WAVEFORM_PARAMETER;
  }
  const exports::Picture picture{exports::PictureExtension(settings), request.drawPicture};
  if (settings.format != options::OutputFormat::Classic) {
    return ExportToFolder(request.inputPath, request.outputFolder, settings, picture, result.outputs, result.message);
  }
  const ResultCode code = ConvertClassic(request.inputPath, options, result.outputs);
  if (code != RC_OK || !picture.wanted()) return code;
  return ExportToFolder(request.inputPath, request.outputFolder, settings, picture, result.outputs, result.message);
}

}  // namespace

JobResult RunJob(const JobRequest& request, ConversionStatusSink& sink) {
  const ThreadJobContext context(request.context);
  const ThreadStatusSink own(&sink);
  PostStatus(STATUS_STARTED, 0);
  JobResult result;
  result.code = ConvertInput(request, result);
  if (result.message.empty()) result.message = own.Message();
  sink.Finish(result);
  PostStatus(STATUS_FINISHED, result.code);
  return result;
}
