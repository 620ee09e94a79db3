// One measured piece of work in a child process of its own, so that the peak
// memory it reports belongs to that piece of work alone.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct ChildResult {
  bool ok = false;         // the work ran and said it succeeded
  double seconds = 0;      // the time the work took, measured in the child
  double cpuSeconds = 0;   // the processor time (user and system) of the work
  double peakMiB = 0;      // the child's peak resident memory (VmHWM)
};

// Forks; the child runs `prepare`, then `work` timed by a steady clock (each
// returns false on failure), and reports the time and its peak memory
// through a pipe.
ChildResult RunInChild(const std::function<bool()>& prepare, const std::function<bool()>& work);

// Runs `command` (a program and its arguments) as a child process in
// `folder`, its output streams discarded: the time from before its start to
// after its end by a steady clock, its processor time, and its peak resident
// memory (the maximum resident set of the waited-for child). ok when it exits
// with status 0.
ChildResult RunCommand(const std::vector<std::string>& command, const std::string& folder);

// The calling process's current resident memory in MiB (VmRSS).
double ResidentMiB();

// Makes `folder` an empty folder and the current directory.
bool EnterEmptyFolder(const std::filesystem::path& folder);

// The median of a run's figures; 0 for none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}
