#include "cli/batch_run.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "cli/progress_bar.h"
#include "cli/status_queue.h"
#include "cli/terminal.h"
#include "job/batch_inputs.h"
#include "job/job_request.h"
#include "base/status.h"
#include "platform/platform.h"
#include "text/number_text.h"
#include "text/safe_text.h"

namespace {

// A file that a stop kept from starting: no notification of its own.
constexpr std::int32_t kNotStarted = -1;

// Tags each notification of one job with its index, and passes on only those
// the main thread shows: every wake of the main thread takes a processor from
// the jobs. The job's message lands in `message` before its end is queued.
class JobSink : public ConversionStatusSink {
 public:
  JobSink(StatusQueue& queue, std::size_t job, const BatchPrinting& printing, bool numbered, JobResult& result)
      : queue_(queue), job_(job), printing_(printing), numbered_(numbered), result_(result) {}
  void Post(std::int32_t kind, std::int32_t value) override {
    if (Shown(kind)) queue_.Push({kind, value, job_});
  }
  void Finish(const JobResult& result) override { result_ = result; }

 private:
  bool Shown(std::int32_t kind) const {
    if (kind == STATUS_FINISHED || printing_.events) return true;
    return kind == STATUS_PROGRESS && printing_.showBar && !numbered_;
  }

  StatusQueue& queue_;
  std::size_t job_;
  const BatchPrinting& printing_;
  bool numbered_;
  JobResult& result_;
};

// Draws the bar over the last one, cleared to its end; the file's name with
// its control characters escaped, as every line for people.
void DrawProgressBar(int percent, const std::string& place, std::size_t& drawn) {
  std::string line = ProgressBarText(percent, safetext::TerminalText(place));
  const std::size_t columns = Utf8Columns(line);
  if (columns < drawn) line.append(drawn - columns, ' ');
  drawn = columns;
  std::fputs(("\r" + line).c_str(), stderr);
  std::fflush(stderr);
}

void PrintEvent(const StatusEvent& event, bool numbered) {
  std::string line;
  if (numbered) line = numtext::IntText(static_cast<std::int64_t>(event.job) + 1) + " ";
  switch (event.kind) {
    case STATUS_STARTED: line += "started"; break;
    case STATUS_FINISHED: line += "finished " + numtext::IntText(event.value); break;
    case STATUS_PROGRESS: line += "progress " + numtext::IntText(event.value); break;
    default: line += "status " + numtext::IntText(event.kind) + " " + numtext::IntText(event.value); break;
  }
  line += '\n';
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

// Failures always go to standard error; "Convert finished!" goes to standard
// output, unless it carries the notifications alone (--events).
void PrintResult(const BatchPrinting& printing, const std::string& file, ResultCode code) {
  const bool finished = code == RC_OK;
  if (finished && printing.quiet) return;
  std::FILE* stream = finished && !printing.events ? stdout : stderr;
  PrintLine(stream, file + ": " + (finished ? "Convert finished!" : ResultCodeAnsiText(code)));
}

// The file name without folder and extension, in lower case: the classic
// outputs are named after it ("run.mlg" and "run.slg" both write "run.csv").
std::string OutputStem(const std::string& path) {
  std::string name = std::filesystem::path(path).stem().string();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// For each file, the file before it whose outputs may bear the same names,
// or files.size(): such files must run one after the other, in input order,
// as they do one job at a time.
std::vector<std::size_t> EarlierNamesakes(const std::vector<BatchFile>& files) {
  std::vector<std::size_t> earlier(files.size(), files.size());
  std::map<std::string, std::size_t> lastOfStem;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto [at, inserted] = lastOfStem.try_emplace(OutputStem(files[i].absolute), i);
    if (!inserted) {
      earlier[i] = at->second;
      at->second = i;
    }
  }
  return earlier;
}

// One batch's shared state: the jobs taken in input order by the workers, the
// notifications shown and the results reported in input order by the main
// thread.
class Batch {
 public:
  Batch(const std::vector<BatchFile>& files, const std::string& outputFolder, const options::OptionValues& values,
        const BatchPrinting& printing, bool numbered, const exports::RunPlan& plan,
        const exports::PictureDrawer& drawPicture, const JobContext& context,
        const std::function<ResultCode(std::size_t)>& afterFile)
      : files_(files), outputFolder_(outputFolder), values_(values), printing_(printing), numbered_(numbered),
        plan_(plan), drawPicture_(drawPicture), context_(context), afterFile_(afterFile), codes_(files.size(), RC_OK), results_(files.size()),
        earlier_(EarlierNamesakes(files)), ended_(files.size(), false), finished_(files.size(), false),
        notStarted_(files.size(), false) {}

  // Runs the next file not yet taken; false when none is left.
  bool RunNext() {
    const std::size_t i = next_++;
    if (i >= files_.size()) return false;
    if (earlier_[i] < files_.size()) {
      // Taken earlier, so running or done: never a wait for a file not started.
      std::unique_lock lock(endedMutex_);
      endedChanged_.wait(lock, [&] { return ended_[earlier_[i]]; });
    }
    if (StopSet(context_)) {
      queue_.Push({kNotStarted, RC_STOPPED, i});
    } else if (i < plan_.inputs.size() && plan_.inputs[i].code != RC_OK) {
      // Refused by the run's plan: it finishes at once, writing nothing.
      JobSink sink(queue_, i, printing_, numbered_, results_[i]);
      sink.Post(STATUS_STARTED, 0);
      results_[i].message = plan_.inputs[i].message;
      sink.Post(STATUS_FINISHED, plan_.inputs[i].code);
    } else {
      JobSink sink(queue_, i, printing_, numbered_, results_[i]);
      JobRequest request{files_[i].absolute, outputFolder_, values_};
      request.drawPicture = drawPicture_;
      request.context = context_;
      RunJob(request, sink);
    }
    End(i);
    return true;
  }

  // Shows the notifications that have arrived; with `wait`, until every file has ended.
  void Report(bool wait) {
    while (done_ < files_.size()) {
      StatusEvent event{};
      if (wait) {
        event = queue_.Next();
      } else if (!queue_.TryNext(event)) {
        return;
      }
      Show(event);
    }
  }

  // Every file's result: its code (the picture step's, when it failed), its
  // message and the files it wrote.
  std::vector<JobResult> TakeResults() {
    for (std::size_t i = 0; i < results_.size(); ++i) results_[i].code = codes_[i];
    return std::move(results_);
  }

 private:
  void End(std::size_t i) {
    {
      const std::lock_guard lock(endedMutex_);
      ended_[i] = true;
    }
    endedChanged_.notify_all();
  }

  void Show(const StatusEvent& event) {
    const bool started = event.kind != kNotStarted;
    if (printing_.events && started) PrintEvent(event, numbered_);
    if (event.kind == STATUS_PROGRESS && printing_.showBar && !numbered_) {
      DrawProgressBar(event.value, BatchPlaceText(event.job, files_.size(), files_[event.job].shown), barColumns_);
    }
    if (event.kind != STATUS_FINISHED && started) return;
    codes_[event.job] = event.value;
    finished_[event.job] = true;
    notStarted_[event.job] = !started;
    ++done_;
    if (printing_.showBar && !numbered_) EndBar();
    // Several at once: the result lines above the bar, which then says how
    // many are done and names the one done last.
    const bool reports = reported_ < files_.size() && finished_[reported_];
    if (printing_.showBar && numbered_ && reports) ClearBar();
    for (; reported_ < files_.size() && finished_[reported_]; ++reported_) ReportResult(reported_);
    if (printing_.showBar && numbered_) {
      DrawProgressBar(static_cast<int>(done_ * 100 / files_.size()),
                      BatchPlaceText(done_ - 1, files_.size(), files_[event.job].shown), barColumns_);
      if (done_ == files_.size()) EndBar();
    }
  }

  void EndBar() {
    std::fputs("\n", stderr);
    barColumns_ = 0;
  }

  void ClearBar() {
    if (barColumns_ == 0) return;
    std::string blank = "\r";
    blank.append(barColumns_, ' ');
    blank += '\r';
    std::fputs(blank.c_str(), stderr);
    std::fflush(stderr);
    barColumns_ = 0;
  }

  void ReportResult(std::size_t i) {
    if (notStarted_[i]) return;
    // What the code alone cannot say (the file that exists, the channel not there).
    const std::string& message = results_[i].message;
    if (!message.empty()) PrintLine(stderr, files_[i].shown + ": " + message);
    PrintResult(printing_, files_[i].shown, codes_[i]);
    if (codes_[i] == RC_OK && afterFile_) codes_[i] = afterFile_(i);
  }

  const std::vector<BatchFile>& files_;
  const std::string& outputFolder_;
  const options::OptionValues& values_;
  const BatchPrinting& printing_;
  const bool numbered_;
  const exports::RunPlan& plan_;
  const exports::PictureDrawer& drawPicture_;
  const JobContext& context_;
  const std::function<ResultCode(std::size_t)>& afterFile_;
  StatusQueue queue_;
  std::vector<ResultCode> codes_;
  std::vector<JobResult> results_;  // each written by its job's worker before the job ends
  const std::vector<std::size_t> earlier_;
  std::atomic<std::size_t> next_{0};
  std::vector<bool> ended_;  // guarded by endedMutex_
  std::mutex endedMutex_;
  std::condition_variable endedChanged_;
  // The main thread's own.
  std::vector<bool> finished_;
  std::vector<bool> notStarted_;
  std::size_t done_ = 0;
  std::size_t reported_ = 0;
  std::size_t barColumns_ = 0;  // of the bar on the terminal's last line
};

}  // namespace

std::vector<JobResult> RunBatch(const std::vector<BatchFile>& files, const std::string& outputFolder,
                                 const options::OptionValues& values, std::size_t jobs,
                                 const BatchPrinting& printing, const exports::RunPlan& plan,
                                 const exports::PictureDrawer& drawPicture, const JobContext& context,
                                 const std::function<ResultCode(std::size_t file)>& afterFile) {
  if (files.empty()) return {};
  const std::size_t workers = std::min(std::max<std::size_t>(jobs, 1), files.size());
  Batch batch(files, outputFolder, values, printing, workers > 1, plan, drawPicture, context, afterFile);
  // With nothing to show while a job runs, the main thread is one of the
  // workers and reports between its jobs; else it only shows.
  const bool mainWorks = !printing.events && !printing.showBar;
  std::vector<std::thread> threads;
  for (std::size_t w = mainWorks ? 1 : 0; w < workers; ++w) {
    // A helper thread moves off the main thread's processor at once.
    std::thread helper = platform::StartHelperThread([&batch] {
      while (batch.RunNext()) {
      }
    });
    if (helper.joinable()) threads.push_back(std::move(helper));
  }
  // Without a thread to be had, the main thread does the work all the same.
  if (mainWorks || threads.empty()) {
    while (batch.RunNext()) batch.Report(false);
  }
  batch.Report(true);
  for (std::thread& thread : threads) thread.join();
  return batch.TakeResults();
}

bool ParseJobCount(const std::string& text, std::size_t& jobs) {
  std::uint64_t count = 0;
  if (!numtext::ParseCount(text, count) || count > 4096) return false;
  if (count == 0) count = std::max(1u, std::thread::hardware_concurrency());
  jobs = static_cast<std::size_t>(count);
  return true;
}
