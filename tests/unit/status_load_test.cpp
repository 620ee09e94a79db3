// The status protocol under load: many jobs back to back and a few at once,
// started as the Convert step starts them and reporting through the command
// line's queue sink, read on this thread as a front end reads them. Every
// job posts one STARTED first, its progress in order and one FINISHED last,
// exactly the notifications it posts when run alone; the queue hands on
// every notification in the order it was posted.
#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/dialog_logic.h"
#include "cli/status_queue.h"
#include "job/job_request.h"
#include "base/status.h"
#include "samples.h"
#include "test_support.h"

namespace {

using testing_support::Notification;
using testing_support::ScratchDirectory;
using Sequence = std::vector<Notification>;

// Forwards to the queue and remembers which job posted what, in the order of
// posting. A job is told by its thread; a thread-local tag rather than the
// thread's id, which a later thread may reuse.
class TaggingSink : public ConversionStatusSink {
 public:
  explicit TaggingSink(StatusQueue& queue) : queue_(queue) {}
  void Post(std::int32_t kind, std::int32_t value) override {
    thread_local int job = -1;
    // Recorded and queued under one lock: the order of posting is the
    // queue's, also when jobs on other threads post in between.
    std::lock_guard<std::mutex> lock(mutex_);
    if (job < 0) job = jobs_++;
    posted_.push_back({job, {kind, value}});
    queue_.Post(kind, value);
  }
  // Every notification in the order it was posted.
  Sequence Posted() {
    std::lock_guard<std::mutex> lock(mutex_);
    Sequence all;
    for (const auto& [thread, notification] : posted_) all.push_back(notification);
    return all;
  }
  // The notifications of each job, each in its order, the jobs sorted by
  // their notifications.
  std::vector<Sequence> PerJob() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Sequence> jobs(static_cast<std::size_t>(jobs_));
    for (const auto& [job, notification] : posted_) jobs[static_cast<std::size_t>(job)].push_back(notification);
    return Sorted(std::move(jobs));
  }
  static std::vector<Sequence> Sorted(std::vector<Sequence> sequences) {
    const auto before = [](const Notification& x, const Notification& y) {
      return std::pair(x.kind, x.value) < std::pair(y.kind, y.value);
    };
    std::sort(sequences.begin(), sequences.end(), [&](const Sequence& a, const Sequence& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), before);
    });
    return sequences;
  }

 private:
  StatusQueue& queue_;
  std::mutex mutex_;
  int jobs_ = 0;
  std::vector<std::pair<int, Notification>> posted_;
};

// The controls of a dialog that only starts jobs.
class NullView : public dialog::DialogView {
 public:
  void EnableInputs(bool) override {}
  void SetProgressRange(int, int) override {}
  void SetProgressPosition(int) override {}
  void ShowProgress(bool) override {}
  void ShowTip() override {}
  void ShowError(const std::u16string&, std::u16string_view) override {}
};

Notification Next(StatusQueue& queue) {
  const StatusEvent event = queue.Next();
  return {event.kind, event.value};
}

// What a job on `path` posts when it runs alone on this thread.
Sequence RunAlone(const std::string& path) {
  testing_support::RecordingSink sink;
  RunJob(JobRequest{path, "", {}}, sink);
  return sink.Notifications();
}

void ExpectWellFormed(const Sequence& s) {
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s.front(), (Notification{STATUS_STARTED, 0}));
  EXPECT_EQ(s.back().kind, STATUS_FINISHED);
  for (std::size_t i = 1; i + 1 < s.size(); ++i) EXPECT_EQ(s[i].kind, STATUS_PROGRESS);
}

void WaitForJobsToReturn() {
  for (int waited = 0; dialog::RunningJobs() != 0 && waited < 3000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(dialog::RunningJobs(), 0);
}

// One input of every family, and inputs that fail at once.
std::vector<std::string> WriteInputs(const ScratchDirectory& dir, std::uint32_t points) {
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"legacy.bin", LegacyCaptureBytes(DemoLegacyCapture(points))},
      {"version2.bin", VersionCaptureBytes(DemoVersionCapture(points, 2))},
      {"version3.bin", VersionCaptureBytes(DemoVersionCapture(points, 3))},
      {"marked.bin", MarkedCaptureBytes(DemoMarkedCapture(points))},
      {"measure.mlg", MeasureLogBytes(DemoMeasureLog(4, points))},
      {"samples.slg", SampleLogBytes(DemoSampleLogOfPoints(2, points))},
      {"short.bin", Bytes(100, 0)},
  };
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : files) {
    testing_support::WriteFileBytes(dir.path() / name, bytes);
    paths.push_back(dir.File(name));
  }
  paths.push_back(dir.File("missing.bin"));
  return paths;
}

TEST(StatusUnderLoad, JobsBackToBackEachPostTheirWholeSequence) {
  ScratchDirectory dir;
  const std::vector<std::string> inputs = WriteInputs(dir, 3000);
  std::vector<Sequence> alone;
  for (const std::string& path : inputs) alone.push_back(RunAlone(path));

  StatusQueue queue;
  TaggingSink sink(queue);
  const auto jobSink = std::make_shared<dialog::DetachableSink>(&sink);
  NullView view;
  Sequence received;
  constexpr int kRounds = 6;
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE(inputs[i]);
      // As the dialog does: the next Convert only after the last job.
      WaitForJobsToReturn();
      dialog::OnConvert(view, inputs[i], jobSink);
      Sequence job;
      do job.push_back(Next(queue));
      while (job.back().kind != STATUS_FINISHED);
      ExpectWellFormed(job);
      EXPECT_EQ(job, alone[i]);
      received.insert(received.end(), job.begin(), job.end());
    }
  }
  WaitForJobsToReturn();
  EXPECT_EQ(received, sink.Posted());
  EXPECT_EQ(sink.PerJob().size(), kRounds * inputs.size());
}

TEST(StatusUnderLoad, JobsAtOnceKeepTheirOwnOrder) {
  ScratchDirectory dir;
  const std::vector<std::string> inputs = WriteInputs(dir, 40000);
  std::vector<Sequence> alone;
  for (const std::string& path : inputs) alone.push_back(RunAlone(path));

  StatusQueue queue;
  TaggingSink sink(queue);
  Sequence received;
  int started = 0;
  int finished = 0;
  auto receive = [&] {
    received.push_back(Next(queue));
    started += received.back().kind == STATUS_STARTED;
    finished += received.back().kind == STATUS_FINISHED;
  };
  // Every job at once, each on a thread of its own (the dialog starts one at
  // a time; the jobs of a batch or a script may overlap).
  for (const std::string& path : inputs) {
    ASSERT_TRUE(dialog::StartTrackedJob([path, &sink] { RunJob(JobRequest{path, "", {}}, sink); }));
  }
  while (finished < static_cast<int>(inputs.size())) receive();
  WaitForJobsToReturn();
  EXPECT_EQ(started, static_cast<int>(inputs.size()));

  EXPECT_EQ(received, sink.Posted());
  const std::vector<Sequence> perJob = sink.PerJob();
  for (const Sequence& job : perJob) ExpectWellFormed(job);
  EXPECT_EQ(perJob, TaggingSink::Sorted(alone));
}

}  // namespace
