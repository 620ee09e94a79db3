// A capture read whole into arrays for the Python module: the arrays the
// binary exports write (exports::MakePlan names them and their rows),
// streamed by the capture model into memory the caller provides. Nothing
// here knows Python: the module makes the arrays and hands their memory in.
#pragma once

#include <vector>

#include "export/export_plan.h"
#include "base/result_code.h"

namespace capture_read {

// Whether two time bases give the same rows at the same times.
bool SameTimes(const exports::TimeBase& a, const exports::TimeBase& b);

// Streams plan.arrays[i] into targets[i], which holds its time.count rows:
// doubles, or bytes for digital lines (isLevels). A null target is skipped.
// The arrays of one group and one time base come from one stream of the
// model. Returns RC_OK, or the capture model's code for a file that cannot
// be read as its headers say (RC_READ_FAILED too when it holds other rows
// than the plan counted), or RC_STOPPED once the calling thread's job is
// stopped.
ResultCode FillArrays(const exports::ExportPlan& plan, const std::vector<void*>& targets);

}  // namespace capture_read
