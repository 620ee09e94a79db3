#include "job/conversion_job.h"

#include <cstdio>
#include <cstring>

#include "export/export.h"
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

// The exports go where the classic files go: the current directory.
ResultCode ExportToCurrentDirectory(const std::string& input, const options::ExportSettings& settings,
                                    std::string& message) {
  const auto directory = platform::CurrentDirectory();
  if (!directory) return RC_PATH_ERROR;
  return exports::ExportCapture(input, *directory, settings, message);
}

}  // namespace

bool IsMeasureLogFile(const char* path) { return IsLoggerFile(path, ".mlg", "MSLG"); }
bool IsSampleLogFile(const char* path) { return IsLoggerFile(path, ".slg", "SPLG"); }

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
  options::OptionValues values;
  {
    platform::Lock lock(g_pathMutex);
    input = g_inputPath;
    values = JobOptionsLocked();
  }
  PostStatus(STATUS_STARTED, 0);

  options::ExportSettings settings;
  std::string message;
  ResultCode code;
  std::string output;
  if (!options::ResolveSettings(values, settings, message)) {
    code = RC_BAD_WAVEFORM_PARAMETER;
  } else if (settings.format != options::OutputFormat::Classic) {
    code = ExportToCurrentDirectory(input, settings, message);
  } else if (MakeOutputPath(output, input.c_str()) != 0) {
    code = ConvertWaveform(options, input.c_str());
  } else if (IsMeasureLogFile(input.c_str())) {
    code = ConvertMeasureLog(input.c_str(), measureHeader, output.c_str());
  } else if (IsSampleLogFile(input.c_str())) {
    code = ConvertSampleLog(input.c_str(), sampleHeader, output.c_str());
  } else {
    code = ConvertWaveform(options, input.c_str());
  }

  exports::SetJobMessage(message);
  PostStatus(STATUS_FINISHED, code);
  return 0;
}

void StartConversionJob() {
  platform::StartDetachedThread([] { ConversionWorker(); });
}
