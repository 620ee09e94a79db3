// Runs a piece of work in a child process under an alarm, so that a crash or
// a hang fails that piece instead of the whole test run (POSIX only).
#pragma once

#include <functional>
#include <string>

namespace testing_support {

struct IsolatedRun {
  enum Outcome { kFinished, kTimedOut, kCrashed };
  Outcome outcome = kCrashed;
  std::string report;    // what the work returned, when it finished
  std::string how;       // for kCrashed: the signal or exit status
  double seconds = 0.0;  // wall time of the child
};

// Forks; the child runs `work` with `guardSeconds` on its alarm clock and
// hands the returned bytes back through a pipe. Standard streams are flushed
// first so the child repeats nothing the parent buffered.
IsolatedRun RunIsolated(unsigned guardSeconds, const std::function<std::string()>& work);

}  // namespace testing_support
