#include "job/conversion_job.h"

#include <cstdio>
#include <cstring>

#include "export/export.h"
#include "job/recognise.h"
#include "job/status.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "platform/platform.h"
#include "waveform/waveform.h"

namespace {

// The exports go where the classic files go: the current directory.
ResultCode ExportToCurrentDirectory(const std::string& input, const options::ExportSettings& settings,
                                    std::string& message) {
  const auto directory = platform::CurrentDirectory();
  if (!directory) return RC_PATH_ERROR;
  return exports::ExportCapture(input, *directory, settings, message);
}

// The classic output of the input's family.
ResultCode ConvertClassic(const std::string& input, ConversionOptions& options) {
  MeasureLogHeader measureHeader;
  SampleLogHeader sampleHeader;
  InitMeasureLogHeader(measureHeader);
  InitSampleLogHeader(sampleHeader);
  std::string output;
  const InputKind kind = RecogniseInput(input.c_str());
  switch (kind.family) {
    case FAMILY_MEASURE_LOG:
      MakeOutputPath(output, input.c_str());
      return ConvertMeasureLog(input.c_str(), measureHeader, output.c_str());
    case FAMILY_SAMPLE_LOG:
      MakeOutputPath(output, input.c_str());
      return ConvertSampleLog(input.c_str(), sampleHeader, output.c_str());
    case FAMILY_WAVEFORM: return ConvertWaveform(options, input.c_str());
    case FAMILY_UNKNOWN: break;
  }
  return kind.code;
}

}  // namespace

int MakeOutputPath(std::string& out, const char* in) {
  if (in == nullptr) return 1;
  const std::string_view path(in);
  const std::size_t separator = platform::LastFolderSeparator(path);
  if (separator == std::string_view::npos) return 1;
  std::string name(path.substr(separator + 1));
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return 1;
  name.replace(dot, std::string::npos, ".csv");
  const auto directory = platform::CurrentDirectory();
  if (!directory) return 1;
  out = *directory + platform::kFolderSeparator + name;
  return 0;
}

int ConversionWorker() {
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;

  std::string input;
  options::OptionValues values;
  {
    platform::Lock lock(g_pathMutex);
    input = g_inputPath;
    values = JobOptionsLocked();
  }
  PostStatus(STATUS_STARTED, 0);

  options::ExportSettings settings;
  std::string message;
  ResultCode code = RC_OK;
  if (!options::ResolveSettings(values, settings, message)) {
    code = RC_BAD_WAVEFORM_PARAMETER;
  } else if (settings.format != options::OutputFormat::Classic) {
    code = ExportToCurrentDirectory(input, settings, message);
  } else {
    code = ConvertClassic(input, options);
  }

  exports::SetJobMessage(message);
  PostStatus(STATUS_FINISHED, code);
  return 0;
}

void StartConversionJob() {
  platform::StartDetachedThread([] { ConversionWorker(); });
}
