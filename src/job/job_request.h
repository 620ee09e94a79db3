// One conversion job as a value: everything it needs is a parameter, so that
// several jobs may run at once on threads of their own. The dialog's single
// job (SetJobInputPath, StartConversionJob) runs through the same steps with
// the shared job state and the current directory.
#pragma once

#include <string>
#include <vector>

#include "export/export.h"
#include "job/result_code.h"
#include "job/status.h"
#include "options/option_table.h"

struct JobRequest {
  std::string inputPath;     // the input, made absolute
  std::string outputFolder;  // where the outputs go; empty: the current directory
  options::OptionValues options;
  options::OptionWording wording = options::OptionWording::CommandLine;  // how messages name an option
  // Draws an input's picture into a given path, when the options ask for one
  // (--plot): the front end's drawing, so that the picture joins the input's
  // other files (written whole, or not at all).
  exports::PictureDrawer drawPicture = nullptr;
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
// `outputs`, when given, receives the paths of the files written.
ResultCode RunJob(const JobRequest& request, ConversionStatusSink& sink, std::string* message = nullptr,
                  std::vector<std::string>* outputs = nullptr);

// The job's steps between started and finished: resolve the options, then
// the classic conversion of the input's family or its export, into
// `outputFolder` (empty: the current directory), and the picture when the
// options ask for one and `drawPicture` can draw it. `outputs` receives the
// paths of the new formats' files and the picture written (the classic files
// are appended to, and not listed).
ResultCode ConvertInput(const std::string& input, const std::string& outputFolder,
                        const options::OptionValues& values, std::string& message,
                        std::vector<std::string>& outputs, const exports::PictureDrawer& drawPicture = {});
