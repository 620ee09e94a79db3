/*
 * Sets the window's span first, then clamps its start so the end still fits; zooming and panning
 * do nothing until Start.
 */
#include "plot/time_view.h"

#include <algorithm>

namespace plot {

namespace {

// Closer than this share of the whole capture the view does not go.
constexpr double kDeepestZoom = 1e-9;

}  // namespace

void TimeView::Start(double wholeFrom, double wholeTo) {
  known = true;
  fullFrom = from = wholeFrom;
  fullTo = to = wholeTo;
}

// Window 0 to 10, time 4, factor 0.5: span 5, start 4 - 0.4 * 5 = 2. Near a capture end the clamp
// wins and `time` shifts.
void TimeView::ZoomAround(double time, double factor) {
  if (!known) return;
  const double full = fullTo - fullFrom;
  const double span = std::clamp((to - from) * factor, full * kDeepestZoom, full);
  const double start = time - (time - from) / (to - from) * span;
  from = std::clamp(start, fullFrom, fullTo - span);
  to = from + span;
}

void TimeView::PanBy(double seconds) {
  if (!known) return;
  const double span = to - from;
  from = std::clamp(from + seconds, fullFrom, fullTo - span);
  to = from + span;
}

// Columns outside the area give `from` or `to`; the one-pixel minimum width prevents division by
// zero.
double TimeView::TimeAt(const TimeAxisPlace& place, double x) const {
  const double share = std::clamp((x - place.left) / std::max(place.right - place.left, 1.0), 0.0, 1.0);
  return from + share * (to - from);
}

double TimeView::SecondsPerPixel(const TimeAxisPlace& place) const {
  return (to - from) / std::max(place.right - place.left, 1.0);
}

}  // namespace plot
