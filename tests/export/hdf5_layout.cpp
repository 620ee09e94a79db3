// hdf5_layout FILE DIR SKIPPED CHUNK [gzip]: writes DIR/NAME.h5 of FILE as
// --format hdf5 does, but with its data SKIPPED bytes further on (a hole:
// 5 GiB puts every address past 32 bits in a file of a few megabytes) and
// in chunks of CHUNK bytes (small chunks give a B-tree of several levels),
// for the end-to-end tests to read back with h5py and h5dump. The root's
// tarnwick_info holds only the file's name here.
#include <cstdio>
#include <string>

#include "export/export_plan.h"
#include "export/output_file.h"
#include "platform/output_names.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fputs("usage: hdf5_layout FILE DIR SKIPPED CHUNK [gzip]\n", stderr);
    return 2;
  }
  exports::ExportPlan plan;
  plan.inputPath = argv[1];
  plan.folder = argv[2];
  plan.baseName = names::BaseName(plan.inputPath);
  plan.settings.format = options::OutputFormat::Hdf5;
  if (argc == 6) plan.settings.compression = options::Compression::Gzip;
  plan.infoJson = "{\"file\": \"" + plan.baseName + "\"}";
  std::string message;
  if (exports::MakePlan(plan, message) != RC_OK) return 1;
  exports::OutputSet set(true, "");
  plan.outputs = &set;
  exports::Progress progress;
  exports::Hdf5Layout layout;
  layout.skippedBytes = std::stoull(argv[3]);
  layout.chunkBytes = std::stoull(argv[4]);
  if (exports::WriteHdf5File(plan, progress, message, layout) != RC_OK || !set.Commit(message)) {
    std::fprintf(stderr, "hdf5_layout: %s\n", message.c_str());
    return 1;
  }
  return 0;
}
