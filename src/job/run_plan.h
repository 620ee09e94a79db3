// The plan of a run, made before its first job starts: every input's output
// names, an output that would be one of the run's inputs, and two inputs
// whose outputs would share a name. The same for the command line's batch,
// the dialog's batch and Python.
#pragma once

#include <string>
#include <vector>

#include "base/result_code.h"
#include "job/job_request.h"
#include "options/option_table.h"

namespace exports {

struct PlannedInput {
  ResultCode code = RC_OK;           // RC_WRITE_FAILED: the input must not run
  std::string message;               // why it must not
  std::vector<std::string> outputs;  // the paths of its outputs, as planned
};

struct RunPlan {
  std::vector<PlannedInput> inputs;  // one per input, in their order
};

// Plans the inputs (absolute paths) of one run into `outputFolder` (empty:
// the current directory) with the options `values`. `shown` names the inputs
// in messages (as typed; empty: their paths). An input the plan cannot read
// is left to its job, which fails with its own code.
//  - An output that is one of the run's inputs (the same file, whatever its
//    name or link) fails that input, even with --overwrite.
//  - Two inputs whose new-format outputs share a name: the later one fails
//    (in input order, whatever runs at once), its message naming the earlier.
//  - A capture's classic trace files are appended to as ever, and each
//    classic writer refuses to write into its own input (no header is read
//    twice); SharedClassicFiles tells afterwards what two inputs wrote.
//  - Two logs of one run whose classic CSV (NAME.csv, which a log replaces)
//    is one file: the later fails with RC_WRITE_FAILED, naming the earlier,
//    and the first log's file stays (run.mlg and run.slg). Separate runs
//    replace it as ever.
RunPlan PlanRun(const std::vector<std::string>& inputs, const std::string& outputFolder,
                const options::OptionValues& values, const std::vector<std::string>& shown = {});

// The classic files that more than one input of a run wrote into (they
// append): one line for each, naming the first two inputs (`shown`, as
// typed). Only classic files are ever shared: the new formats' names are
// planned apart.
std::vector<std::string> SharedClassicFiles(const std::vector<JobResult>& results,
                                            const std::vector<std::string>& shown);

}  // namespace exports
