// tarnwick-samplegen DIR [POINTS]: writes the demonstration files of every
// family into DIR (POINTS samples or records each, 5000 unless given).
// tarnwick-samplegen workload NAME SIZE PATH: writes the benchmark workload
// NAME (W1 to W5) of SIZE points, frames or records to PATH.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "samples.h"

namespace {

int Usage() {
  std::fputs("usage: tarnwick-samplegen DIR [POINTS]\n"
             "       tarnwick-samplegen workload NAME SIZE PATH\n",
             stderr);
  return 2;
}

std::uint32_t Count(const char* text) { return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)); }

int WriteWorkloadFile(const std::string& name, const char* size, const std::string& path) {
  if (!WriteWorkload(name, path, Count(size))) {
    std::fprintf(stderr, "tarnwick-samplegen: cannot write workload %s to %s\n", name.c_str(), path.c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}

int WriteDemoFiles(const std::string& directory, std::uint32_t points) {
  for (const SampleFile& file : DemoSamples(points)) {
    const std::string path = directory + platform::kFolderSeparator + file.name;
    if (!WriteFileBytes(path, file.bytes)) {
      std::fprintf(stderr, "tarnwick-samplegen: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "workload") {
    return argc == 5 ? WriteWorkloadFile(argv[2], argv[3], argv[4]) : Usage();
  }
  if (argc < 2 || argc > 3) return Usage();
  return WriteDemoFiles(argv[1], argc == 3 ? Count(argv[2]) : 5000);
}
