/*
 * Forks a child to run the work and carries its returned string back through a pipe. The parent
 * reads to end of file, then reaps the child and sorts its wait status into finished, timed out or
 * crashed.
 */
#include "isolated_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace testing_support {

namespace {

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

std::string ReadAll(int fd) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace

IsolatedRun RunIsolated(unsigned guardSeconds, const std::function<std::string()>& work) {
  IsolatedRun run;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    run.how = "no pipe";
    return run;
  }
  // Otherwise output still buffered here would be copied into the child.
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    ::alarm(guardSeconds);
    // The work runs on the child's copy of memory, so only the returned bytes reach the parent.
    WriteAll(pipeEnds[1], work());
    ::close(pipeEnds[1]);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  if (child < 0) {
    ::close(pipeEnds[0]);
    run.how = "no fork";
    return run;
  }
  // Reading comes before waitpid, because a child with more to write than the pipe holds would
  // block and never exit. End of file needs the parent's own write end closed first.
  const std::string report = ReadAll(pipeEnds[0]);
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // SIGALRM is the guard going off; other signals count as crashes.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    run.outcome = IsolatedRun::kTimedOut;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    run.outcome = IsolatedRun::kFinished;
    run.report = report;
  } else {
    run.how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                  : "exit status " + std::to_string(WEXITSTATUS(status));
  }
  return run;
}

}  // namespace testing_support
