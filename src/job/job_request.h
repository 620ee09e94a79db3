// One conversion job as a value: everything it needs is a parameter, so that
// several jobs may run at once on threads of their own. The dialog's single
// job (SetJobInputPath, StartConversionJob) runs through the same steps with
// the shared job state and the current directory.
#pragma once

#include <string>
#include <vector>

#include "job/result_code.h"
#include "job/status.h"
#include "options/option_table.h"

struct JobRequest {
  std::string inputPath;     // the input, made absolute
  std::string outputFolder;  // where the outputs go; empty: the current directory
  options::OptionValues options;
  options::OptionWording wording = options::OptionWording::CommandLine;  // how messages name an option
};

// What became of one job: its code, what the code alone cannot say (the file
// that exists, the channel that is not there; empty when the code says it
// all), and the paths of the files it wrote, in the order it wrote them.
struct JobResult {
  ResultCode code = RC_OK;
  std::string message;
  std::vector<std::string> outputs;
};

// Runs the job on the calling thread. Its notifications (started, progress,
// finished) go to `sink` alone, never to the shared sink; what the code alone
// cannot say (an export's message) lands in `message` before STATUS_FINISHED
// is posted. Returns the code of STATUS_FINISHED.
ResultCode RunJob(const JobRequest& request, ConversionStatusSink& sink, std::string* message = nullptr);

// The job's steps between started and finished: resolve the options, then
// the classic conversion of the input's family or its export, into
// `outputFolder` (empty: the current directory).
ResultCode ConvertInput(const std::string& input, const std::string& outputFolder,
                        const options::OptionValues& values, std::string& message);
