/*
 * Runs a list of files through the conversion job one at a time, driven by the notifications each
 * job posts. StartBatch plans the files and starts the first; every STATUS_FINISHED that reaches
 * OnBatchStatus records a code and message, then starts the next file or closes the batch. The
 * number of recorded codes is the only cursor: it is also the index of the file to run, so codes
 * must grow by exactly one per file. The remaining functions build the texts for the path field,
 * title and summary, and remember the last folder used.
 */
#include "app/batch_logic.h"

#include <map>

#include "app/dialog_logic.h"
#include "job/batch_inputs.h"
#include "job/job_request.h"
#include "platform/platform.h"
#include "text/number_text.h"

namespace dialog {

namespace {

std::string NameOf(const std::string& path) {
  const std::size_t separator = platform::LastFolderSeparator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string Count(std::size_t n) { return numtext::IntText(static_cast<std::int64_t>(n)); }

}  // namespace

std::vector<std::string> ChosenInputs(const std::vector<std::string>& paths, bool recurse) {
  return ExpandFolders(paths, recurse);
}

std::string PathFieldText(const std::vector<std::string>& files) {
  if (files.empty()) return {};
  if (files.size() == 1) return files.front();
  return files.front() + " (+" + Count(files.size() - 1) + " more)";
}

std::vector<std::string> TakeChosenPaths(const std::vector<std::string>& paths, const options::OptionValues& values,
                                         SettingsStore& store) {
  std::vector<std::string> inputs = ChosenInputs(paths, options::OptionValue(values, "recurse") == "1");
  if (!inputs.empty()) RememberFolder(store, FolderOf(inputs.front()));
  return inputs;
}

// Compares text rather than keeping a flag: once the user edits the field, it no longer equals the
// generated text and the earlier choice stops counting.
bool ConvertsBatch(const std::vector<std::string>& chosen, const std::string& fieldText) {
  return chosen.size() > 1 && fieldText == PathFieldText(chosen);
}

std::string FolderOf(const std::string& path) {
  const std::size_t separator = platform::LastFolderSeparator(path);
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

std::string BatchTitle(std::size_t index, std::size_t count, const std::string& path) {
  return "Tarnwick \xE2\x80\x94 " + BatchPlaceText(index, count, path);
}

void StartNextBatchJob(const Batch& batch, const options::OptionValues& values,
                       std::shared_ptr<DetachableSink> sink) {
  const std::size_t index = batch.codes.size();
  const std::string& input = batch.files[index];
  // A refused file posts the same start and finish as a real job, so OnBatchStatus records it and
  // moves on without a special case.
  if (index < batch.plan.size() && batch.plan[index].code != RC_OK) {
    const JobResult refused{batch.plan[index].code, batch.plan[index].message, {}};
    sink->Post(STATUS_STARTED, 0);
    sink->Finish(refused);
    sink->Post(STATUS_FINISHED, refused.code);
    return;
  }
  const JobRequest request = DialogJobRequest(input, FolderOf(input), values, batch.stop);
  // The lambda holds its own copies of the request and the shared sink, because the job can
  // outlive this call.
  if (!StartTrackedJob([request, sink] { RunJob(request, *sink); }, batch.stop)) {
    // With no job started, nothing else would report an end; this post records the failure and
    // lets the batch go on.
    sink->Post(STATUS_FINISHED, RC_MALLOC_FAILED);
  }
}

namespace {

// Each file writes beside itself: the files of one folder are planned as one
// run into it.
std::vector<exports::PlannedInput> PlanBatch(const std::vector<std::string>& files,
                                             const options::OptionValues& values) {
  // Results go back by original position. For a/1, b/2, a/3, folder a has members 0 and 2, so its
  // second planned input lands in plan[2].
  std::vector<exports::PlannedInput> plan(files.size());
  std::map<std::string, std::vector<std::size_t>> byFolder;
  for (std::size_t i = 0; i < files.size(); ++i) byFolder[FolderOf(files[i])].push_back(i);
  for (const auto& [folder, members] : byFolder) {
    std::vector<std::string> inputs;
    std::vector<std::string> shown;
    for (std::size_t i : members) {
      inputs.push_back(files[i]);
      shown.push_back(NameOf(files[i]));
    }
    exports::RunPlan folderPlan = exports::PlanRun(inputs, folder, values, shown);
    for (std::size_t k = 0; k < members.size() && k < folderPlan.inputs.size(); ++k) {
      plan[members[k]] = std::move(folderPlan.inputs[k]);
    }
  }
  return plan;
}

void StartNextBatchFileOrFinish(BatchView& view, Batch& batch, const options::OptionValues& values,
                                const std::shared_ptr<DetachableSink>& sink) {
  if (batch.HasNext()) {
    // Set before the start, so that the finish notification, which clears it, cannot be overtaken
    // by this line.
    batch.jobRunning = true;
    view.SetBatchTitle(BatchTitle(batch.codes.size(), batch.files.size(), batch.files[batch.codes.size()]));
    StartNextBatchJob(batch, values, sink);
    return;
  }
  view.RestoreTitle();
  view.ShowProgress(false);
  view.EnableInputs(true);
  view.ShowBatchSummary(batch);
  // Emptied only after the summary has returned, since the summary reads this same batch.
  batch = Batch{};
}

}  // namespace

void StartBatch(BatchView& view, Batch& batch, const std::vector<std::string>& files,
                const options::OptionValues& values, const std::shared_ptr<DetachableSink>& sink) {
  // The whole batch is replaced, so no codes, cancel mark or stop flag carry over from an earlier
  // run. An empty list goes straight to the summary.
  batch = Batch{files, {}, {}, PlanBatch(files, values), std::make_shared<JobStopFlag>(false), false, false};
  view.EnableInputs(false);
  view.SetProgressRange(0, 100);
  view.SetProgressPosition(0);
  view.ShowProgress(true);
  StartNextBatchFileOrFinish(view, batch, values, sink);
}

void OnBatchStatus(BatchView& view, Batch& batch, std::int32_t kind, std::int32_t value,
                   const options::OptionValues& values, const std::shared_ptr<DetachableSink>& sink) {
  switch (kind) {
    case STATUS_STARTED: view.SetProgressPosition(0); break;
    case STATUS_PROGRESS: view.SetProgressPosition(value); break;
    case STATUS_FINISHED:
      batch.jobRunning = false;
      batch.codes.push_back(value);
      batch.messages.push_back(sink->TakeMessage());
      StartNextBatchFileOrFinish(view, batch, values, sink);
      break;
    default: break;
  }
}

// Does not end the batch itself: the running job's finish notification still arrives, finds
// HasNext false and leads to the summary.
void CancelBatch(Batch& batch) {
  batch.cancelled = true;
  if (batch.stop != nullptr) batch.stop->store(true);
}

// With five files, three codes and one of them a failure, the text says 2 of 5 converted, 1 failed
// and 2 not converted.
std::string BatchSummaryText(const Batch& batch) {
  std::size_t converted = 0;
  std::string failed;
  for (std::size_t i = 0; i < batch.codes.size(); ++i) {
    if (batch.codes[i] == RC_OK) {
      ++converted;
      continue;
    }
    failed += "  " + NameOf(batch.files[i]) + ": " + ResultCodeAnsiText(batch.codes[i]) + "\n";
    if (i < batch.messages.size() && !batch.messages[i].empty()) failed += "    " + batch.messages[i] + "\n";
  }
  std::string text = "Converted: " + Count(converted) + " of " + Count(batch.files.size()) + "\n";
  if (!failed.empty()) text += "Failed: " + Count(batch.codes.size() - converted) + "\n" + failed;
  if (batch.codes.size() < batch.files.size()) {
    text += "Not converted (cancelled): " + Count(batch.files.size() - batch.codes.size()) + "\n";
    for (std::size_t i = batch.codes.size(); i < batch.files.size(); ++i) text += "  " + NameOf(batch.files[i]) + "\n";
  }
  return text;
}

std::string BatchOutputFolder(const Batch& batch) {
  return batch.files.empty() ? std::string() : FolderOf(batch.files.front());
}

std::string RememberedFolder(const SettingsStore& store) {
  return store.Read(FOLDERS_GROUP, LAST_FOLDER_KEY).value_or(std::string());
}

void RememberFolder(SettingsStore& store, const std::string& folder) {
  // A bare file name has no folder part; skipping it keeps the folder stored before.
  if (folder.empty()) return;
  store.Write(FOLDERS_GROUP, LAST_FOLDER_KEY, folder);
  store.Flush();
}

}  // namespace dialog
