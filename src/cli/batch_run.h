// The command line's run of its files: up to N jobs at once, each with its
// own input, output folder and status sink; the results in input order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "export/export.h"
#include "job/job_request.h"
#include "job/run_plan.h"
#include "base/result_code.h"
#include "options/option_table.h"

struct BatchPrinting {
  bool events = false;   // every notification on standard output
  bool quiet = false;    // no bar, no "Convert finished!" lines (failures still)
  bool showBar = false;  // a progress bar on standard error
};

struct BatchFile {
  std::string shown;     // the name as given, for the messages
  std::string absolute;  // the path the job opens
};

// Converts `files` into `outputFolder`, at most `jobs` at once. With one job
// at a time the notifications print as "started", "progress N", "finished
// CODE"; with more, each line starts with the file's number (from 1): "3
// progress 40". The bar shows the running file's percent, or with several at
// once the share of files done. Returns every file's result (its code, message
// and the files it wrote), in input order;
// files a stop kept from starting are RC_STOPPED and print nothing.
// A file that `plan` fails (PlanRun) does not run: it finishes with the
// plan's code and message. `drawPicture` draws each file's picture in its job.
// Every job runs in `context`: once its stop is set, no further file starts.
// `afterFile` runs on the calling thread for each file that converted, in
// input order, after its result line; its code replaces the file's.
std::vector<JobResult> RunBatch(const std::vector<BatchFile>& files, const std::string& outputFolder,
                                 const options::OptionValues& values, std::size_t jobs,
                                 const BatchPrinting& printing, const exports::RunPlan& plan,
                                 const exports::PictureDrawer& drawPicture, const JobContext& context,
                                 const std::function<ResultCode(std::size_t file)>& afterFile);

// The -j value: a count, 0 for one per processor; false when it is no count.
bool ParseJobCount(const std::string& text, std::size_t& jobs);
