/*
 * Times PNG plots of generated captures and, where the case asks for it, the classic conversion of
 * the same capture. MeasurePlots picks the cases from a fixed table, and Measure generates each
 * input, runs every step in its own child and collects the figures. The table and the bars are
 * printed only after all chosen cases have succeeded, so one failure ends the run without them.
 */
#include "plot_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "child_run.h"
#include "waveform/conversion_options.h"
#include "plot/plot_file.h"
#include "samples.h"
#include "capture/recognise.h"
#include "waveform/waveform.h"

namespace fs = std::filesystem;

namespace {

struct PlotCase {
  const char* label;     // "W1", "W1 x16"
  const char* workload;  // the generator's name
  double sizeFactor;     // of the workload's full size
  bool convert;          // also time the classic conversion (not at 16 times: tens of gigabytes of text)
};

constexpr PlotCase kCases[] = {
    {"W1", "W1", 1, true},
    {"W3", "W3", 1, true},
    {"W1 x16", "W1", 16, false},
};

struct PlotFigures {
  std::vector<double> plot, convert;
  double peakMiB = 0;
  double inputMiB = 0;
  std::uint32_t points = 0;
};

// `format` must hold exactly one conversion for a double. Text beyond 63 characters is cut off.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

bool Convert(const std::string& input) {
  ConversionOptions options;
  options.horizontalHalfDivisions = 7;
  options.codesPerDivision = 25;
  return ConvertWaveform(options, input.c_str()) == RC_OK;
}

bool Measure(const PlotCase& c, const WorkloadInfo& info, const PlotBenchSettings& settings, PlotFigures& figures) {
  // A full size of 1,000,000 at scale 0.01 and factor 16 gives 160,000 points. The lower limit of
  // 1 keeps a tiny scale from giving an empty capture and a division by zero in the cost per
  // point.
  figures.points = static_cast<std::uint32_t>(std::max(1.0, info.fullSize * settings.scale * c.sizeFactor));
  // The file is named after the workload and not the label, so W1 and W1 x16 use the same path.
  // That works because the cases run one after the other and each writes its own input first.
  const fs::path input = settings.work / (std::string("plot-") + c.workload + ".bin");
  const fs::path out = settings.work / "plot-out";
  const std::string path = input.string();
  const std::uint32_t points = figures.points;
  if (!RunInChild([] { return true; }, [&] { return WriteWorkload(c.workload, path, points); }).ok) return false;
  figures.inputMiB = static_cast<double>(fs::file_size(input)) / 1048576.0;
  for (int run = 0; run < settings.runs; ++run) {
    const ChildResult p = RunInChild([&] { return EnterEmptyFolder(out); }, [&] {
      return plot::WritePlotFile(path.c_str(), "", plot::PlotFormat::Png, {}, {}) == RC_OK;
    });
    if (!p.ok) return false;
    figures.plot.push_back(p.seconds);
    // Only the plot's memory is recorded; the conversion below contributes its time alone.
    figures.peakMiB = std::max(figures.peakMiB, p.peakMiB);
    if (c.convert) {
      // The conversion uses the same folder, which its prepare step empties again, so it does not
      // meet the picture just written.
      const ChildResult v = RunInChild([&] { return EnterEmptyFolder(out); }, [&] { return Convert(path); });
      if (!v.ok) return false;
      figures.convert.push_back(v.seconds);
    }
    if (settings.verbose) {
      std::printf("  %s run %d: plot %.3f s (%.1f MiB)%s\n", c.label, run + 1, p.seconds, p.peakMiB,
                  c.convert ? Format(", conversion %.3f s", figures.convert.back()).c_str() : "");
    }
  }
  std::error_code ignored;
  fs::remove_all(out, ignored);
  fs::remove(input, ignored);
  return true;
}

// Gives nullptr for an unknown name, and MeasurePlots then passes over the case without failing.
const WorkloadInfo* FindWorkload(const char* name) {
  for (const WorkloadInfo& info : Workloads()) {
    if (std::strcmp(info.name, name) == 0) return &info;
  }
  return nullptr;
}

}  // namespace

bool MeasurePlots(const PlotBenchSettings& settings) {
  std::vector<std::pair<const PlotCase*, PlotFigures>> rows;
  for (const PlotCase& c : kCases) {
    const WorkloadInfo* info = FindWorkload(c.workload);
    if (info == nullptr) continue;
    // The filter compares workload names, not labels: "W1" selects both W1 and W1 x16.
    if (!settings.only.empty() &&
        std::find(settings.only.begin(), settings.only.end(), c.workload) == settings.only.end()) {
      continue;
    }
    std::printf("plot %s: %s ...\n", c.label, info->what);
    std::fflush(stdout);
    PlotFigures figures;
    if (!Measure(c, *info, settings, figures)) {
      std::fprintf(stderr, "tarnwick-bench: the plot of %s failed\n", c.label);
      return false;
    }
    // Keeping the address is sound because kCases lives as long as the program.
    rows.emplace_back(&c, figures);
  }
  // A filter that leaves no case is not a failure; it just prints no table.
  if (rows.empty()) return true;
  std::printf("\nPictures: PNG of 1200 x 800 pixels, medians of %d run(s)\n\n", settings.runs);
  std::printf("| Workload | Points | Plot | ns per point | Classic conversion | Plot / conversion | Peak memory | Input |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const auto& [c, f] : rows) {
    const double plot = Median(f.plot);
    // A case without conversion has no times, so this median is 0 and must not be used as a
    // divisor. The convert flag guards each use below.
    const double convert = Median(f.convert);
    // A plot of 0.05 s for 10,000,000 points shows as 5.00 ns per point. The strings made by
    // Format live until printf returns, so their c_str() pointers hold.
    std::printf("| %s | %u | %.3f s | %.2f | %s | %s | %.1f MiB | %.1f MiB |\n", c->label, f.points, plot,
                plot * 1e9 / f.points, c->convert ? Format("%.3f s", convert).c_str() : "-",
                c->convert ? Format("%.2f", plot / convert).c_str() : "-", f.peakMiB, f.inputMiB);
  }
  std::printf("\n");
  for (const auto& [c, f] : rows) {
    if (c->convert) {
      const bool met = Median(f.plot) <= Median(f.convert);
      std::printf("%-6s plot <= classic conversion                 %s\n", c->label, met ? "bar met" : "bar NOT met");
    }
    const bool memory = f.peakMiB <= f.inputMiB + 64;
    std::printf("%-6s plot peak %.1f MiB <= input + 64 MiB         %s\n", c->label, f.peakMiB,
                memory ? "bar met" : "bar NOT met");
  }
  return true;
}
