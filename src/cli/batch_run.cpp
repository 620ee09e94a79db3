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

#include "cli/status_queue.h"
#include "job/job_request.h"
#include "job/job_stop.h"
#include "job/status.h"
#include "text/number_text.h"

namespace {

// A file that a stop kept from starting: no notification of its own.
constexpr std::int32_t kNotStarted = -1;

// Tags each notification of one job with its index.
class JobSink : public ConversionStatusSink {
 public:
  JobSink(StatusQueue& queue, std::size_t job) : queue_(queue), job_(job) {}
  void Post(std::int32_t kind, std::int32_t value) override { queue_.Push({kind, value, job_}); }

 private:
  StatusQueue& queue_;
  std::size_t job_;
};

void DrawProgressBar(int percent) {
  constexpr int kWidth = 40;
  const int filled = percent < 0 ? 0 : (percent > 100 ? kWidth : percent * kWidth / 100);
  std::string bar = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "] ";
  numtext::AppendInt(bar, percent, 3);
  bar += "%";
  std::fputs(bar.c_str(), stderr);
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
  const std::string line = file + ": " + (finished ? "Convert finished!" : ResultCodeAnsiText(code)) + "\n";
  std::fputs(line.c_str(), stream);
  std::fflush(stream);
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

}  // namespace

bool ParseJobCount(const std::string& text, std::size_t& jobs) {
  std::uint64_t count = 0;
  if (!numtext::ParseCount(text, count) || count > 4096) return false;
  if (count == 0) count = std::max(1u, std::thread::hardware_concurrency());
  jobs = static_cast<std::size_t>(count);
  return true;
}

std::vector<ResultCode> RunBatch(const std::vector<BatchFile>& files, const std::string& outputFolder,
                                 const options::OptionValues& values, std::size_t jobs,
                                 const BatchPrinting& printing,
                                 const std::function<ResultCode(std::size_t file)>& afterFile) {
  std::vector<ResultCode> codes(files.size(), RC_OK);
  if (files.empty()) return codes;
  const std::size_t workers = std::min(std::max<std::size_t>(jobs, 1), files.size());
  const bool numbered = workers > 1;

  StatusQueue queue;
  std::vector<std::string> messages(files.size());
  const std::vector<std::size_t> earlier = EarlierNamesakes(files);
  std::vector<bool> ended(files.size(), false);  // guarded by endedMutex
  std::mutex endedMutex;
  std::condition_variable endedChanged;
  const auto end = [&](std::size_t i) {
    {
      const std::lock_guard lock(endedMutex);
      ended[i] = true;
    }
    endedChanged.notify_all();
  };
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (std::size_t i = next++; i < files.size(); i = next++) {
        if (earlier[i] < files.size()) {
          // Taken earlier, so running or done: never a wait for a file not started.
          std::unique_lock lock(endedMutex);
          endedChanged.wait(lock, [&] { return ended[earlier[i]]; });
        }
        if (JobStopRequested()) {
          queue.Push({kNotStarted, RC_STOPPED, i});
          end(i);
          continue;
        }
        JobSink sink(queue, i);
        RunJob(JobRequest{files[i].absolute, outputFolder, values}, sink, &messages[i]);
        end(i);
      }
    });
  }

  std::vector<bool> finished(files.size(), false);
  std::vector<bool> notStarted(files.size(), false);
  std::size_t done = 0;
  std::size_t reported = 0;
  while (done < files.size()) {
    const StatusEvent event = queue.Next();
    const bool started = event.kind != kNotStarted;
    if (printing.events && started) PrintEvent(event, numbered);
    if (event.kind == STATUS_PROGRESS && printing.showBar && !numbered) DrawProgressBar(event.value);
    if (event.kind != STATUS_FINISHED && started) continue;
    codes[event.job] = event.value;
    finished[event.job] = true;
    notStarted[event.job] = !started;
    ++done;
    if (printing.showBar) {
      if (numbered) DrawProgressBar(static_cast<int>(done * 100 / files.size()));
      if (!numbered || done == files.size()) std::fputs("\n", stderr);
    }
    for (; reported < files.size() && finished[reported]; ++reported) {
      if (notStarted[reported]) continue;
      // What the code alone cannot say (the file that exists, the channel not there).
      if (!messages[reported].empty()) {
        const std::string line = files[reported].shown + ": " + messages[reported] + "\n";
        std::fputs(line.c_str(), stderr);
      }
      PrintResult(printing, files[reported].shown, codes[reported]);
      if (codes[reported] == RC_OK && afterFile) codes[reported] = afterFile(reported);
    }
  }
  for (std::thread& thread : threads) thread.join();
  return codes;
}
