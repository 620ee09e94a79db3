/*
 * Measures work in forked child processes. RunInChild lets RunChild time the work inside the
 * child, which sends its ChildResult as raw bytes through a pipe; the parent reads them first and
 * reaps the child afterwards. RunCommand replaces its child with a program, so it times from the
 * parent and takes processor time and peak memory from wait4. A failed fork, pipe or wait comes
 * back as a default ChildResult, whose ok is false.
 */
#include "child_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in MiB; 0 when missing.
double StatusMiB(const char* name) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  double mib = 0;
  const std::size_t length = std::strlen(name);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    // The colon test makes the whole field name match, not just its beginning. strtod skips the
    // blanks and stops at the unit, so 2048 kB gives 2.0.
    if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
      mib = std::strtod(line + length + 1, nullptr) / 1024.0;
      break;
    }
  }
  std::fclose(status);
  return mib;
}

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Loops because write may take fewer bytes than it was given.
bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

[[noreturn]] void RunChild(int fd, const std::function<bool()>& prepare, const std::function<bool()>& work) {
  ChildResult result;
  const bool prepared = prepare();
  const double cpuStart = ProcessorSeconds();
  const auto start = std::chrono::steady_clock::now();
  // A failed prepare skips the work, and the result is still sent, with ok false.
  result.ok = prepared && work();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.cpuSeconds = ProcessorSeconds() - cpuStart;
  // The high-water mark covers the process so far, so memory used by prepare counts here although
  // its time does not.
  result.peakMiB = StatusMiB("VmHWM");
  std::fflush(nullptr);
  const bool sent = WriteAll(fd, &result, sizeof result);
  // _exit skips the exit handlers copied from the parent and also the stdio flush, which is why
  // the flush is done by hand above.
  _exit(sent ? 0 : 1);
}

}  // namespace

ChildResult RunInChild(const std::function<bool()>& prepare, const std::function<bool()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  // Text still buffered at the fork would exist in both processes and be printed twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (pid == 0) {
    close(fds[0]);
    RunChild(fds[1], prepare, work);
  }
  // While the parent held this write end open, the read below would never see end of file if the
  // child died before sending.
  close(fds[1]);
  ChildResult result;
  // The few bytes of a ChildResult fit in one atomic pipe write, so a single read gets them whole.
  const bool received = read(fds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return result;
}

ChildResult RunCommand(const std::vector<std::string>& command, const std::string& folder) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(null, 1);
    dup2(null, 2);
    // execv does not search PATH, and it runs after chdir, so a relative program path is resolved
    // against `folder`. It returns only on failure, and exit status 127 then makes ok false.
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return {};
  ChildResult result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  // Linux gives ru_maxrss in KiB.
  result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

double ResidentMiB() { return StatusMiB("VmRSS"); }

// The current directory belongs to the whole process, so the benchmarks call this as the prepare
// step in a child and the parent stays where it was.
bool EnterEmptyFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  std::filesystem::create_directories(folder, error);
  std::filesystem::current_path(folder, error);
  return !error;
}
