#include "job/conversion_job.h"

#include <cstdio>
#include <cstring>

#include "job/recognise.h"
#include "job/status.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "platform/platform.h"
#include "waveform/waveform.h"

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
  MeasureLogHeader measureHeader;
  SampleLogHeader sampleHeader;
  InitMeasureLogHeader(measureHeader);
  InitSampleLogHeader(sampleHeader);
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;

  std::string input;
  {
    platform::Lock lock(g_pathMutex);
    input = g_inputPath;
  }
  PostStatus(STATUS_STARTED, 0);

  ResultCode code = RC_OK;
  std::string output;
  const InputKind kind = RecogniseInput(input.c_str());
  switch (kind.family) {
    case FAMILY_MEASURE_LOG:
      MakeOutputPath(output, input.c_str());
      code = ConvertMeasureLog(input.c_str(), measureHeader, output.c_str());
      break;
    case FAMILY_SAMPLE_LOG:
      MakeOutputPath(output, input.c_str());
      code = ConvertSampleLog(input.c_str(), sampleHeader, output.c_str());
      break;
    case FAMILY_WAVEFORM: code = ConvertWaveform(options, input.c_str()); break;
    case FAMILY_UNKNOWN: code = kind.code; break;
  }

  PostStatus(STATUS_FINISHED, code);
  return 0;
}

void StartConversionJob() {
  platform::StartDetachedThread([] { ConversionWorker(); });
}
