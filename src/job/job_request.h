// One conversion job as a value: everything it needs is a parameter, so that
// several jobs may run at once on threads of their own. Every front end (the
// command line, the dialogs, Python) converts through RunJob.
#pragma once

#include <string>
#include <vector>

#include "export/export.h"
#include "base/job_context.h"
#include "base/result_code.h"
#include "base/status.h"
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
  // The stop its front end owns and where its diagnostics go.
  JobContext context{};
};

// What became of one job: its code, what the code alone cannot say (the file
// that exists, the channel that is not there; empty when the code says it
// all), and the paths of the files it wrote, in the order it wrote them.
struct JobResult {
  ResultCode code = RC_OK;
  std::string message;
  std::vector<std::string> outputs;
};

// Runs the job on the calling thread, in the request's context. Its
// notifications (started, progress, finished) go to `sink` alone; the result
// is handed to sink.Finish just before STATUS_FINISHED is posted, and
// returned. Its code is that of
// STATUS_FINISHED; its message words what the code cannot say as
// request.wording names the options.
JobResult RunJob(const JobRequest& request, ConversionStatusSink& sink);
