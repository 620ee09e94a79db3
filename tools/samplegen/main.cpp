// tarnwick-samplegen DIR [POINTS]: writes the demonstration files of every
// family into DIR (POINTS samples or records each, 5000 unless given).
// tarnwick-samplegen seeds DIR: writes the fuzzers' small seed files into DIR.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "samples.h"

namespace {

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
  if (argc == 3 && std::string_view(argv[1]) == "seeds") return WriteAll(argv[2], SeedSamples());
  if (argc < 2 || argc > 3) {
    std::fputs("usage: tarnwick-samplegen DIR [POINTS]\n       tarnwick-samplegen seeds DIR\n", stderr);
    return 2;
  }
  const auto points = static_cast<std::uint32_t>(argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 5000);
  return WriteAll(argv[1], DemoSamples(points));
}
