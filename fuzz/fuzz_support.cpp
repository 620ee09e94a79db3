#include "fuzz_support.h"

#include <stdlib.h>  // mkdtemp

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/status.h"
#include "platform/platform.h"

namespace fuzzing {
namespace {

namespace fs = std::filesystem;

fs::path g_scratch;
fs::path g_start;

[[noreturn]] void Fail(const char* what, long value) {
  std::fprintf(stderr, "fuzz contract broken: %s (%ld)\n", what, value);
  std::abort();
}

// Progress goes nowhere but must stay a percent.
class ProgressCheck : public ConversionStatusSink {
 public:
  void Post(std::int32_t kind, std::int32_t value) override {
    if (kind == STATUS_PROGRESS && (value < 0 || value > 100)) Fail("progress outside 0..100", value);
  }
};

fs::path ScratchBase() {
  if (const char* chosen = std::getenv("TARNWICK_FUZZ_SCRATCH"); chosen != nullptr && *chosen != '\0') return chosen;
  std::error_code error;
  if (fs::is_directory("/dev/shm", error)) return "/dev/shm";
  return fs::temp_directory_path();
}

void RemoveScratch() {
  std::error_code error;
  if (!g_scratch.empty()) fs::remove_all(g_scratch, error);
}

// Descriptors still open on a file of the scratch folder: a converter that
// returns must have closed its input and outputs.
int OpenScratchFiles() {
  const std::string prefix = g_scratch.string() + '/';
  int count = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.string().starts_with(prefix)) ++count;
  }
  return count;
}

void PrepareScratch() {
  std::string pattern = (ScratchBase() / "tarnwick-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("tarnwick fuzz: cannot make a scratch folder");
    std::exit(1);
  }
  g_scratch = pattern;
  g_start = fs::current_path();
  std::atexit(RemoveScratch);
  static ProgressCheck progressCheck;
  // The fuzzed converters run on this thread and post to it.
  static ThreadStatusSink progressSink(&progressCheck);
}

// A crash can come while the scratch folder is current: libFuzzer then
// writes the crashing input relative to it. Unless the command names where
// artifacts go, they go to the starting folder, named in full.
void AnchorArtifacts(int& argc, char**& argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg.starts_with("-artifact_prefix=") || arg.starts_with("-exact_artifact_path=")) return;
  }
  static std::string prefix = "-artifact_prefix=" + g_start.string() + "/";
  static std::vector<char*> anchored;
  anchored.assign(argv, argv + argc);
  anchored.insert(anchored.begin() + 1, prefix.data());
  anchored.push_back(nullptr);
  argc += 1;
  argv = anchored.data();
}

}  // namespace

std::string ScratchPath(const char* name) { return g_scratch.string() + platform::kFolderSeparator + name; }

std::string WriteInput(const char* name, const std::uint8_t* data, std::size_t size) {
  fs::current_path(g_scratch);
  std::string path = ScratchPath(name);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::perror("tarnwick fuzz: cannot store the input");
    std::exit(1);
  }
  return path;
}

void FinishInput(ResultCode code) {
  if (code < RC_OK || code > RC_WRITE_FAILED) Fail("unknown result code", code);
  if (const int open = OpenScratchFiles(); open != 0) Fail("files left open", open);
  for (const fs::directory_entry& entry : fs::directory_iterator(g_scratch)) fs::remove_all(entry.path());
  fs::current_path(g_start);
}

void BreakContract(const char* what, long value) { Fail(what, value); }

}  // namespace fuzzing

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzing::PrepareScratch();
  fuzzing::AnchorArtifacts(*argc, *argv);
  return 0;
}
