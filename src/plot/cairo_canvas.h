// The canvas on Cairo: PNG, SVG and PDF files on Linux.
#pragma once

#include <cairo.h>

#include "plot/canvas.h"

namespace plot {

class CairoCanvas : public Canvas {
 public:
  explicit CairoCanvas(cairo_t* cairo) : cairo_(cairo) {}
  void Line(Point from, Point to, Colour colour, double width) override;
  void Polyline(std::span<const Point> points, Colour colour, double width) override;
  void FillRectangle(const Rect& rect, Colour colour) override;
  void FillRectangles(std::span<const Rect> rects, Colour colour) override;
  void StrokeRectangle(const Rect& rect, Colour colour, double width) override;
  void Text(Point at, const std::string& text, double size, Colour colour, Align align) override;
  double TextWidth(const std::string& text, double size) override;
  void Clip(const Rect& rect) override;
  void ResetClip() override;

 private:
  void SetColour(Colour colour);
  void SetFont(double size);
  // The width of `text` in the font set.
  double Advance(const std::string& text);
  cairo_t* cairo_;
};

}  // namespace plot
