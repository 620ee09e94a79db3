#include "job/conversion_job.h"

#include <cstdio>
#include <cstring>

#include "job/job_request.h"
#include "job/status.h"
#include "loggers/logger_file.h"
#include "loggers/measure_log.h"
#include "loggers/sample_log.h"
#include "platform/platform.h"
#include "waveform/waveform.h"

namespace {

bool IsLoggerFile(const char* path, const char* substring, const char* magic) {
  if (path == nullptr || std::strstr(path, substring) == nullptr) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::uint8_t head[kLoggerMagicBytes];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return got == sizeof head && HasLoggerMagic(head, magic);
}

}  // namespace

bool IsMeasureLogFile(const char* path) { return IsLoggerFile(path, ".mlg", "MSLG"); }
bool IsSampleLogFile(const char* path) { return IsLoggerFile(path, ".slg", "SPLG"); }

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
  if (MakeOutputPath(output, input.c_str(), outputFolder) != 0) return ConvertWaveform(options, input.c_str());
  if (IsMeasureLogFile(input.c_str())) return ConvertMeasureLog(input.c_str(), measureHeader, output.c_str());
  if (IsSampleLogFile(input.c_str())) return ConvertSampleLog(input.c_str(), sampleHeader, output.c_str());
  return ConvertWaveform(options, input.c_str());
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
