#include "job/conversion_job.h"

#include <cstdio>
#include <cstring>

#include "job/job_request.h"
#include "job/recognise.h"
#include "job/status.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "platform/platform.h"
#include "waveform/waveform.h"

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

ResultCode ConvertInput(const std::string& input, const std::string& outputFolder) {
  MeasureLogHeader measureHeader;
  SampleLogHeader sampleHeader;
  InitMeasureLogHeader(measureHeader);
  InitSampleLogHeader(sampleHeader);
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;
  options.outputFolder = outputFolder;

  std::string output;
  const InputKind kind = RecogniseInput(input.c_str());
  switch (kind.family) {
    case FAMILY_MEASURE_LOG:
      MakeOutputPath(output, input.c_str(), outputFolder);
      return ConvertMeasureLog(input.c_str(), measureHeader, output.c_str());
    case FAMILY_SAMPLE_LOG:
      MakeOutputPath(output, input.c_str(), outputFolder);
      return ConvertSampleLog(input.c_str(), sampleHeader, output.c_str());
    case FAMILY_WAVEFORM: return ConvertWaveform(options, input.c_str());
    case FAMILY_UNKNOWN: break;
  }
  return kind.code;
}

int ConversionWorker() {
  std::string input;
  {
    platform::Lock lock(g_pathMutex);
    input = g_inputPath;
  }
  PostStatus(STATUS_STARTED, 0);
  PostStatus(STATUS_FINISHED, ConvertInput(input, std::string()));
  return 0;
}

ResultCode RunJob(const JobRequest& request, ConversionStatusSink& sink) {
  const ThreadStatusSink own(&sink);
  PostStatus(STATUS_STARTED, 0);
  const ResultCode code = ConvertInput(request.inputPath, request.outputFolder);
  PostStatus(STATUS_FINISHED, code);
  return code;
}

void StartConversionJob() {
  platform::StartDetachedThread([] { ConversionWorker(); });
}
