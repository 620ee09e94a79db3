// The plot module's entry on Linux: the command line loads the drawing code
// (Cairo and the libraries it brings) only when it writes a picture, so that
// a conversion starts without them. The module is built from the same
// sources as the program; only C types cross between them, as each holds its
// own copy of the C++ runtime.
#pragma once

#include <cstddef>

extern "C" {

struct TarnwickPlotRequest {
  const char* inputPath;
  const char* picturePath;  // the file drawn into, as it is (the caller gives it its final name)
  int format;                // a plot::PlotFormat
  int width, height;
  const char* channels;  // as typed; empty: every channel
  int hasFrom, hasTo;
  double from, to;
  char* message;  // what the code alone cannot say, cut to messageSize bytes with its 0
  std::size_t messageSize;
};

// plot::DrawPlotFile of the request: a ResultCode.
typedef int (*TarnwickWritePlotFile)(const TarnwickPlotRequest* request);

}  // extern "C"

// The module's file name and its entry's name; a change of the request gives
// both a new number.
#define TARNWICK_PLOT_MODULE "tarnwick-plot-2.so"
#define TARNWICK_PLOT_ENTRY "tarnwick_draw_plot_file_2"
