// The canvas on GDI+: PNG files and the preview window on Windows.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// GDI+'s headers use min and max unqualified.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <memory>
#include <string>

#include "plot/canvas.h"

namespace plot {

// Starts GDI+ once for the process; false when it cannot start.
bool StartGdiplus();

std::wstring WideFromUtf8(const std::string& text);

// The family of the figure's text.
inline constexpr const wchar_t* kTextFamily = L"Tahoma";

class GdiplusCanvas : public Canvas {
 public:
  // Text in `family`, or where this Windows lacks it in GDI+'s generic sans
  // serif: title, labels and legend are drawn on every Windows.
  explicit GdiplusCanvas(Gdiplus::Graphics& graphics, const wchar_t* family = kTextFamily);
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
  Gdiplus::Graphics& graphics_;
  std::unique_ptr<Gdiplus::FontFamily> named_;  // the family asked for, when this Windows has it
  const Gdiplus::FontFamily* family_;          // named_, or the generic sans serif
};

}  // namespace plot
