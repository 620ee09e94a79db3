// The small drawing interface between the plot model and the libraries that
// draw: Cairo (PNG, SVG, PDF files), GDI+ (Windows) and wxWidgets' graphics
// context (the preview). Coordinates are pixels from the top left corner.
#pragma once

#include <span>
#include <string>

#include "plot/figure.h"

namespace plot {

struct Point {
  double x = 0;
  double y = 0;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

enum class Align { Left, Centre, Right };

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void Line(Point from, Point to, Colour colour, double width) = 0;
  virtual void Polyline(std::span<const Point> points, Colour colour, double width) = 0;
  virtual void FillRectangle(const Rect& rect, Colour colour) = 0;
  // Fills the union of `rects` (which may overlap) in one colour.
  virtual void FillRectangles(std::span<const Rect> rects, Colour colour) {
    for (const Rect& rect : rects) FillRectangle(rect, colour);
  }
  virtual void StrokeRectangle(const Rect& rect, Colour colour, double width) = 0;
  // `text` is UTF-8; (x, y) is its baseline's left, middle or right end.
  virtual void Text(Point at, const std::string& text, double size, Colour colour, Align align) = 0;
  virtual double TextWidth(const std::string& text, double size) = 0;
  // Drawing is cut to `rect` until ResetClip.
  virtual void Clip(const Rect& rect) = 0;
  virtual void ResetClip() = 0;
};

}  // namespace plot
