// tarnwick-samplegen DIR [POINTS]: writes the demonstration files of every
// family into DIR (POINTS samples or records each, 5000 unless given).
// tarnwick-samplegen seeds DIR: writes the fuzzers' small seed files into DIR.
// tarnwick-samplegen texts DIR: writes the logs of odd texts (escape
// sequences, bytes that are not UTF-8) into DIR.
// tarnwick-samplegen workload NAME SIZE PATH: writes the benchmark workload
// NAME (W1 to W5) of SIZE points, frames or records to PATH.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "samples.h"

namespace {

int Usage() {
  std::fputs("usage: tarnwick-samplegen DIR [POINTS]\n"
             "       tarnwick-samplegen seeds DIR\n"
             "       tarnwick-samplegen texts DIR\n"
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

int WriteAll(const std::string& directory, const std::vector<SampleFile>& files) {
  for (const SampleFile& file : files) {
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
  const std::string_view command = argc >= 2 ? argv[1] : "";
  if (command == "workload") return argc == 5 ? WriteWorkloadFile(argv[2], argv[3], argv[4]) : Usage();
  if (command == "seeds" && argc == 3) return WriteAll(argv[2], SeedSamples());
  if (command == "texts" && argc == 3) return WriteAll(argv[2], OddTextSamples());
  if (argc < 2 || argc > 3) return Usage();
  return WriteAll(argv[1], DemoSamples(argc == 3 ? Count(argv[2]) : 5000));
}
