// tarnwick-write-capture FILE POINTS: writes one lively legacy capture of
// POINTS samples per trace, for the dialog's black-box test and screenshot.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "samples.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: tarnwick-write-capture FILE POINTS\n", stderr);
    return 2;
  }
  const auto points = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const Bytes bytes = LegacyCaptureBytes(DemoLegacyCapture(points));
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
