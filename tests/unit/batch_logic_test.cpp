// The batch steps both dialogs drive: the jobs one after another, each
// writing beside its input, the title naming the running file, Cancel, and
// the one summary at the end. The jobs run on the test's thread, and their
// notifications reach the batch as a dialog's thread would hand them on.
#include "app/batch_logic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "samples.h"
#include "test_support.h"

namespace {

using testing_support::Notification;
using testing_support::ScratchDirectory;

// Records the titles and the summary; a batch shows no Tip and no box.
class RecordingBatchView : public dialog::BatchView {
 public:
  std::vector<std::string> titles;
  bool inputsEnabled = true;
  bool progressShown = false;
  int summaries = 0;
  dialog::Batch summarised;

  void EnableInputs(bool enabled) override { inputsEnabled = enabled; }
  void SetProgressRange(int, int) override {}
  void SetProgressPosition(int) override {}
  void ShowProgress(bool shown) override { progressShown = shown; }
  void ShowTip() override { ADD_FAILURE() << "a batch showed the Tip"; }
  void ShowError(const std::u16string&, std::u16string_view) override { ADD_FAILURE() << "a batch showed a box"; }
  void SetBatchTitle(const std::string& title) override { titles.push_back(title); }
  void RestoreTitle() override { titles.push_back("(its own title)"); }
  void ShowBatchSummary(const dialog::Batch& batch) override {
    ++summaries;
    summarised = batch;
  }
};

class QueueSink : public ConversionStatusSink {
 public:
  void Post(std::int32_t kind, std::int32_t value) override { queued.push_back({kind, value}); }
  std::vector<Notification> queued;
};

std::vector<std::function<void()>> g_heldJobs;
void HoldJob(std::function<void()> body) { g_heldJobs.push_back(std::move(body)); }

// A batch in a dialog whose jobs wait until Drive runs them.
struct BatchInDialog {
  BatchInDialog() { dialog::SetJobThreadStarter(HoldJob); }
  ~BatchInDialog() {
    dialog::SetJobThreadStarter(nullptr);
    g_heldJobs.clear();
  }

  // Runs the started jobs one at a time, each after `beforeJob(n)` (n from
  // 0), and hands their notifications to the batch.
  void Drive(const std::function<void(std::size_t)>& beforeJob = {}) {
    for (std::size_t n = 0; !g_heldJobs.empty() || !queue.queued.empty(); ++n) {
      if (!g_heldJobs.empty()) {
        std::function<void()> job = std::move(g_heldJobs.front());
        g_heldJobs.erase(g_heldJobs.begin());
        if (beforeJob) beforeJob(n);
        job();
      }
      std::vector<Notification> notifications;
      std::swap(notifications, queue.queued);
      for (const Notification& note : notifications) {
        dialog::OnBatchStatus(view, batch, note.kind, note.value, values, sink);
      }
    }
  }

  RecordingBatchView view;
  options::OptionValues values;  // the dialog's options
  dialog::Batch batch;
  QueueSink queue;
  std::shared_ptr<dialog::DetachableSink> sink = std::make_shared<dialog::DetachableSink>(&queue);
};

std::vector<std::string> WriteCaptures(const ScratchDirectory& dir, const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    paths.push_back(dir.File(name));
    testing_support::WriteFileBytes(paths.back(), LegacyCaptureBytes(DemoLegacyCapture(200)));
  }
  return paths;
}

TEST(BatchLogic, FilesRunOneAfterAnotherBesideTheirInputsAndEndInOneSummary) {
  ScratchDirectory dir;
  std::vector<std::string> files = WriteCaptures(dir, {"run1.bin", "run10.bin"});
  files.insert(files.begin() + 1, dir.File("short.bin"));
  testing_support::WriteFileText(files[1], "not a capture");
  BatchInDialog dialog;
  dialog::StartBatch(dialog.view, dialog.batch, files, {}, dialog.sink);
  EXPECT_FALSE(dialog.view.inputsEnabled);
  EXPECT_TRUE(dialog.view.progressShown);
  dialog.Drive();

  EXPECT_EQ(dialog.view.titles, (std::vector<std::string>{"Tarnwick \xE2\x80\x94 1 of 3: run1.bin",
                                                          "Tarnwick \xE2\x80\x94 2 of 3: short.bin",
                                                          "Tarnwick \xE2\x80\x94 3 of 3: run10.bin", "(its own title)"}));
  ASSERT_EQ(dialog.view.summaries, 1);
  EXPECT_EQ(dialog.view.summarised.codes, (std::vector<ResultCode>{RC_OK, RC_READ_FAILED, RC_OK}));
  EXPECT_EQ(dialog::BatchSummaryText(dialog.view.summarised),
            "Converted: 2 of 3\nFailed: 1\n  short.bin: Failed to read binary file.\n");
  EXPECT_TRUE(dialog.view.inputsEnabled);
  EXPECT_FALSE(dialog.view.progressShown);
  EXPECT_TRUE(dialog.batch.files.empty());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "run1_Analog_Trace.csv"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "run10_Analog_Trace.csv"));
}

// A failed file's line gives the code's text and, under it, why, in the
// dialog's words.
TEST(BatchLogic, TheSummaryShowsEachFailuresMessageUnderItsCode) {
  ScratchDirectory dir;
  const std::vector<std::string> files = WriteCaptures(dir, {"run1.bin", "run2.bin"});
  testing_support::WriteFileText(dir.File("run2_analog.csv"), "kept");
  BatchInDialog dialog;
  dialog.values = {{"format", "csv"}};
  dialog::StartBatch(dialog.view, dialog.batch, files, dialog.values, dialog.sink);
  dialog.Drive();

  ASSERT_EQ(dialog.view.summaries, 1);
  EXPECT_EQ(dialog.view.summarised.codes, (std::vector<ResultCode>{RC_OK, RC_WRITE_FAILED}));
  EXPECT_EQ(dialog::BatchSummaryText(dialog.view.summarised),
            "Converted: 1 of 2\nFailed: 1\n  run2.bin: Failed to write output file.\n    " + dir.File("run2_analog.csv") +
                " exists already: tick Replace existing files in Options to replace it\n");
  EXPECT_EQ(testing_support::ReadFileText(dir.File("run2_analog.csv")), "kept");
}

// The batch is planned before its first file: a file that would be its own
// output, or write the name an earlier file writes, fails at once, writing
// nothing; the others convert.
TEST(BatchLogic, AFileThatWouldBeItsOwnOutputOrAnEarliersFailsBeforeAnyJobStarts) {
  ScratchDirectory dir;
  const std::vector<std::string> files = WriteCaptures(dir, {"run1.bin", "x.npz", "run1.BIN", "run2.bin"});
  const std::string original = testing_support::ReadFileText(files[1]);
  BatchInDialog dialog;
  dialog.values = {{"format", "npz"}, {"overwrite", "1"}};
  dialog::StartBatch(dialog.view, dialog.batch, files, dialog.values, dialog.sink);
  dialog.Drive();

  ASSERT_EQ(dialog.view.summaries, 1);
  EXPECT_EQ(dialog.view.summarised.codes, (std::vector<ResultCode>{RC_OK, RC_WRITE_FAILED, RC_WRITE_FAILED, RC_OK}));
  EXPECT_NE(dialog.view.summarised.messages[1].find("x.npz"), std::string::npos) << dialog.view.summarised.messages[1];
  EXPECT_NE(dialog.view.summarised.messages[2].find("run1.bin"), std::string::npos) << dialog.view.summarised.messages[2];
  EXPECT_EQ(testing_support::ReadFileText(files[1]), original);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "run2.npz"));
}

TEST(BatchLogic, CancelStopsTheRunningFileStartsNoOtherAndTheNextBatchRunsWhole) {
  ScratchDirectory dir;
  BatchInDialog dialog;
  dialog::StartBatch(dialog.view, dialog.batch, WriteCaptures(dir, {"a.bin", "b.bin", "c.bin"}), {}, dialog.sink);
  // Esc while the second file's job runs.
  dialog.Drive([&dialog](std::size_t n) {
    if (n == 1) dialog::CancelBatch(dialog.batch);
  });

  ASSERT_EQ(dialog.view.summaries, 1);
  EXPECT_EQ(dialog.view.summarised.codes, (std::vector<ResultCode>{RC_OK, RC_STOPPED}));
  const std::string summary = dialog::BatchSummaryText(dialog.view.summarised);
  EXPECT_NE(summary.find("  b.bin: Convert stopped.\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Not converted (cancelled): 1\n  c.bin\n"), std::string::npos) << summary;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "c_Analog_Trace.csv"));
  EXPECT_EQ(dialog.view.titles.back(), "(its own title)");

  // The stop was the cancelled batch's: the next one converts every file.
  dialog::StartBatch(dialog.view, dialog.batch, WriteCaptures(dir, {"d.bin", "e.bin"}), {}, dialog.sink);
  dialog.Drive();
  ASSERT_EQ(dialog.view.summaries, 2);
  EXPECT_EQ(dialog.view.summarised.codes, (std::vector<ResultCode>{RC_OK, RC_OK}));
}

TEST(BatchLogic, ConvertRunsABatchOnlyWhileTheFieldShowsSeveralChosenFiles) {
  const std::vector<std::string> two{"a.bin", "b.bin"};
  EXPECT_TRUE(dialog::ConvertsBatch(two, "a.bin (+1 more)"));
  EXPECT_FALSE(dialog::ConvertsBatch(two, "a.bin (+1 more)x"));  // typed over
  EXPECT_FALSE(dialog::ConvertsBatch(two, "a.bin"));
  EXPECT_FALSE(dialog::ConvertsBatch({"a.bin"}, "a.bin"));  // one file converts as always
  EXPECT_FALSE(dialog::ConvertsBatch({}, ""));
}

}  // namespace
