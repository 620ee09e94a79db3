// Several files in the main dialog, apart from any toolkit: what the path
// field and the title say, the jobs run one after another (each writing
// beside its own input), Cancel, and the summary at the end. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/options_store.h"
#include "job/result_code.h"
#include "job/status.h"
#include "options/option_table.h"

namespace dialog {

// The files a drop or a multiple choice gives: files as they are, folders
// replaced by the files in them that Tarnwick converts (with `recurse`, of
// their subfolders too).
std::vector<std::string> ChosenInputs(const std::vector<std::string>& paths, bool recurse);

// The path field for the chosen files: the first, and " (+N more)" for the
// others.
std::string PathFieldText(const std::vector<std::string>& files);

// The folder of `path` (everything before its last separator).
std::string FolderOf(const std::string& path);

// The window title while file `index` (from 0) of `count` runs:
// "Tarnwick — 3 of 12: run3.bin".
std::string BatchTitle(std::size_t index, std::size_t count, const std::string& path);

// A batch's files and what became of them.
struct Batch {
  std::vector<std::string> files;
  std::vector<ResultCode> codes;  // of the files finished so far, in order
  bool cancelled = false;         // no further file starts
  bool jobRunning = false;        // a file's job has started and not finished
  bool HasNext() const { return !cancelled && codes.size() < files.size(); }
};

// Forwards a job's notifications to a sink that may go away first (the
// dialog closing while the job's thread still runs): after Detach nothing
// more is forwarded.
class DetachableSink : public ConversionStatusSink {
 public:
  explicit DetachableSink(ConversionStatusSink* target) : target_(target) {}
  void Post(std::int32_t kind, std::int32_t value) override;
  void Detach();

 private:
  platform::Mutex mutex_;
  ConversionStatusSink* target_;
};

// Starts the batch's next file as its own job on a thread of its own; its
// outputs go to the input's folder, its notifications to `sink`.
void StartNextBatchJob(const Batch& batch, const options::OptionValues& values,
                       std::shared_ptr<DetachableSink> sink);

// The summary's text: how many converted, each failed file with its reason,
// and the files never started.
std::string BatchSummaryText(const Batch& batch);

// The folder the summary's button opens: that of the first file.
std::string BatchOutputFolder(const Batch& batch);

// The folder of the last files chosen or dropped, kept in `store` between
// runs: where Browse opens. Empty when none is kept.
std::string RememberedFolder(const SettingsStore& store);
void RememberFolder(SettingsStore& store, const std::string& folder);

}  // namespace dialog
