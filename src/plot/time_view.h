// The time window a preview shows, within the whole capture: zoomed around
// a time, panned by a span, never past the capture's ends. Both dialogs'
// preview windows keep one.
#pragma once

#include "plot/draw_figure.h"

namespace plot {

struct TimeView {
  bool known = false;  // false until the whole capture was read once
  double fullFrom = 0, fullTo = 1;
  double from = 0, to = 1;

  // The first figure read: the whole span.
  void Start(double wholeFrom, double wholeTo);
  // Keeps `factor` of the span (below 1: closer), `time` staying where it is.
  void ZoomAround(double time, double factor);
  // Moves the window by `seconds` (positive: later).
  void PanBy(double seconds);
  // The time under pixel column x of a plot area placed at `place`.
  double TimeAt(const TimeAxisPlace& place, double x) const;
  // Seconds per pixel of that plot area.
  double SecondsPerPixel(const TimeAxisPlace& place) const;
};

// The share of the span kept per wheel notch.
inline constexpr double kZoomPerNotch = 0.8;

}  // namespace plot
