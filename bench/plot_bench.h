// The pictures' share of the benchmark: PNG plots of W1 and W3 against their
// classic conversion, and W1 at 16 times its points for the cost per point.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct PlotBenchSettings {
  double scale = 1.0;
  int runs = 5;
  std::filesystem::path work;
  std::vector<std::string> only;  // workload names; all when empty
  bool verbose = false;
};

// Measures and prints the table and its bars; false when a run failed.
bool MeasurePlots(const PlotBenchSettings& settings);
