// Several files in the main dialog, apart from any toolkit: what the path
// field and the title say, the jobs run one after another (each writing
// beside its own input), Cancel, and the summary at the end. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog_logic.h"
#include "app/options_store.h"
#include "job/run_plan.h"
#include "base/result_code.h"
#include "base/status.h"
#include "options/option_table.h"

namespace dialog {

// The files a drop or a multiple choice gives: files as they are, folders
// replaced by the files in them that Tarnwick converts (with `recurse`, of
// their subfolders too).
std::vector<std::string> ChosenInputs(const std::vector<std::string>& paths, bool recurse);

// The path field for the chosen files: the first, and " (+N more)" for the
// others.
std::string PathFieldText(const std::vector<std::string>& files);

// Takes chosen or dropped `paths`: the files they stand for (ChosenInputs,
// recursing as the "recurse" option of `values` says), and keeps their
// folder in `store` as the last one used. Empty when they hold no file.
std::vector<std::string> TakeChosenPaths(const std::vector<std::string>& paths, const options::OptionValues& values,
                                         SettingsStore& store);

// Whether Convert runs a batch of `chosen` (the files last taken, when
// several): the path field still shows them.
bool ConvertsBatch(const std::vector<std::string>& chosen, const std::string& fieldText);

// The folder of `path` (everything before its last separator).
std::string FolderOf(const std::string& path);

// The window title while file `index` (from 0) of `count` runs:
// "Tarnwick — 3 of 12: run3.bin".
std::string BatchTitle(std::size_t index, std::size_t count, const std::string& path);

// A batch's files and what became of them.
struct Batch {
  std::vector<std::string> files;
  std::vector<ResultCode> codes;  // of the files finished so far, in order
  std::vector<std::string> messages;  // their jobs' messages, beside the codes
  // Each file's plan (one per file): a file the plan refuses (its output would
  // be one of the batch's inputs, or share a name with an earlier file's)
  // finishes at once with the plan's code and message, writing nothing.
  std::vector<exports::PlannedInput> plan;
  // The batch's own stop, set by Cancel; the next batch has a new one.
  SharedJobStop stop;
  bool cancelled = false;         // no further file starts
  bool jobRunning = false;        // a file's job has started and not finished
  bool HasNext() const { return !cancelled && codes.size() < files.size(); }
};

// Starts the batch's next file as its own job on a thread of its own; its
// outputs go to the input's folder, its notifications and message to `sink`.
void StartNextBatchJob(const Batch& batch, const options::OptionValues& values,
                       std::shared_ptr<DetachableSink> sink);

// The main dialog as a batch drives it: its controls, its title and the
// summary window.
class BatchView : public DialogView {
 public:
  // The window's title (UTF-8) while a batch runs, and its own one again.
  virtual void SetBatchTitle(const std::string& title) = 0;
  virtual void RestoreTitle() = 0;
  // The summary window (BATCH_SUMMARY_TITLE), modal: returns when it closes.
  virtual void ShowBatchSummary(const Batch& batch) = 0;
};

// Starts a batch of `files`: the inputs disabled, the bar shown, the first
// file's job started.
void StartBatch(BatchView& view, Batch& batch, const std::vector<std::string>& files,
                const options::OptionValues& values, const std::shared_ptr<DetachableSink>& sink);

// A batch job's notification: the bar follows the file's progress; at its
// end the next file starts, or after the last the dialog is idle again, the
// summary shows and `batch` is emptied.
void OnBatchStatus(BatchView& view, Batch& batch, std::int32_t kind, std::int32_t value,
                   const options::OptionValues& values, const std::shared_ptr<DetachableSink>& sink);

// Esc or closing the window while a batch runs: no further file starts and
// the running one stops after its current write.
void CancelBatch(Batch& batch);

// The summary window's caption and the text of its button that opens the
// output folder.
inline constexpr const char* BATCH_SUMMARY_TITLE = "Tarnwick \xE2\x80\x94 summary";
inline constexpr const char* OPEN_FOLDER_TEXT = "&Open output folder";

// The summary's text: how many converted, each failed file with the code's
// text and its job's message on the line under it, and the files never
// started.
std::string BatchSummaryText(const Batch& batch);

// The folder the summary's button opens: that of the first file.
std::string BatchOutputFolder(const Batch& batch);

// The folder of the last files chosen or dropped, kept in `store` between
// runs: where Browse opens. Empty when none is kept.
std::string RememberedFolder(const SettingsStore& store);
void RememberFolder(SettingsStore& store, const std::string& folder);

}  // namespace dialog
