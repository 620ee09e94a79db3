// Lays a figure out on a canvas of a given size and draws it: the title, a
// legend, the panels on one time axis, each with one value axis per unit
// (two on the left, then two on the right).
#pragma once

#include <string>

#include "plot/canvas.h"
#include "plot/figure.h"

namespace plot {

// The plot area's left and right edge on a canvas `width` pixels wide: where
// the time window lies (the preview maps the mouse with it).
struct TimeAxisPlace {
  double left = 0;
  double right = 0;
};
TimeAxisPlace TimeAxisPlaceOf(const Figure& figure, Canvas& canvas, double width);

void DrawFigure(const Figure& figure, Canvas& canvas, double width, double height);

// Measures a line of digits and letters in each size of text a figure uses:
// a canvas that loads its fonts on first use has them loaded afterwards.
void MeasureFigureText(Canvas& canvas);

// A white picture with one line of text in its middle (a file that cannot be
// read, a figure still being read).
void DrawMessage(Canvas& canvas, double width, double height, const std::string& text);

}  // namespace plot
