// tarnwick-samplegen DIR [POINTS]: writes the demonstration files of every
// family into DIR (POINTS samples or records each, 5000 unless given).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "samples.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: tarnwick-samplegen DIR [POINTS]\n", stderr);
    return 2;
  }
  const std::string directory = argv[1];
  const auto points = static_cast<std::uint32_t>(argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 5000);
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
