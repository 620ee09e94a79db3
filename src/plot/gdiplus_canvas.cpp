/*
 * Carries out the canvas's drawing calls on a GDI+ Graphics that the caller owns and must keep
 * alive. Coordinates are narrowed to GDI+'s single precision, and pens, brushes and fonts are made
 * anew for each call. Text goes from UTF-8 to UTF-16 and is placed with the same font and format
 * it is measured with. StartGdiplus has to succeed before a canvas is built.
 */
#include "plot/gdiplus_canvas.h"

#include <memory>
#include <mutex>
#include <vector>

namespace plot {

namespace {

Gdiplus::Color ColourOf(Colour colour) { return Gdiplus::Color(255, colour.red, colour.green, colour.blue); }

Gdiplus::REAL Real(double value) { return static_cast<Gdiplus::REAL>(value); }

Gdiplus::RectF RectOf(const Rect& rect) {
  return Gdiplus::RectF(Real(rect.x), Real(rect.y), Real(rect.width), Real(rect.height));
}

}  // namespace

bool StartGdiplus() {
  // The static runs its initialiser once, even with several threads calling; a failure is
  // remembered too and not tried again.
  static bool started = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return {};
  // The first call only counts the UTF-16 units, the second fills them in. The API fails on a
  // length of zero, hence the early return for empty text.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

GdiplusCanvas::GdiplusCanvas(Gdiplus::Graphics& graphics, const wchar_t* family)
    : graphics_(graphics), named_(std::make_unique<Gdiplus::FontFamily>(family)), family_(named_.get()) {
  if (!named_->IsAvailable() || named_->GetLastStatus() != Gdiplus::Ok) {
    // This leaves family_ dangling until the next line points it at the generic family, which GDI+
    // owns and nobody here deletes.
    named_.reset();
    family_ = Gdiplus::FontFamily::GenericSansSerif();
  }
  graphics_.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  graphics_.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
}

void GdiplusCanvas::Line(Point from, Point to, Colour colour, double width) {
  Gdiplus::Pen pen(ColourOf(colour), Real(width));
  graphics_.DrawLine(&pen, Real(from.x), Real(from.y), Real(to.x), Real(to.y));
}

void GdiplusCanvas::Polyline(std::span<const Point> points, Colour colour, double width) {
  if (points.size() < 2) return;
  std::vector<Gdiplus::PointF> line;
  line.reserve(points.size());
  for (const Point& p : points) line.emplace_back(Real(p.x), Real(p.y));
  Gdiplus::Pen pen(ColourOf(colour), Real(width));
  // Mitred joins would shoot out in spikes where a dense trace turns sharply.
  pen.SetLineJoin(Gdiplus::LineJoinBevel);
  graphics_.DrawLines(&pen, line.data(), static_cast<INT>(line.size()));
}

void GdiplusCanvas::FillRectangle(const Rect& rect, Colour colour) {
  Gdiplus::SolidBrush brush(ColourOf(colour));
  graphics_.FillRectangle(&brush, RectOf(rect));
}

void GdiplusCanvas::FillRectangles(std::span<const Rect> rects, Colour colour) {
  std::vector<Gdiplus::RectF> shapes;
  shapes.reserve(rects.size());
  for (const Rect& rect : rects) shapes.push_back(RectOf(rect));
  Gdiplus::SolidBrush brush(ColourOf(colour));
  graphics_.FillRectangles(&brush, shapes.data(), static_cast<INT>(shapes.size()));
}

void GdiplusCanvas::StrokeRectangle(const Rect& rect, Colour colour, double width) {
  Gdiplus::Pen pen(ColourOf(colour), Real(width));
  graphics_.DrawRectangle(&pen, RectOf(rect));
}

void GdiplusCanvas::Text(Point at, const std::string& text, double size, Colour colour, Align align) {
  const std::wstring wide = WideFromUtf8(text);
  Gdiplus::Font font(family_, Real(size), Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  // `at.y` is the baseline, but DrawString takes the top of the text. An ascent of 1900 on an em
  // of 2000 lifts text of size 20 by 19 pixels; the floor of 1 prevents a division by zero.
  const double ascent = size * family_->GetCellAscent(Gdiplus::FontStyleRegular) /
                        std::max<UINT16>(family_->GetEmHeight(Gdiplus::FontStyleRegular), 1);
  const double width = align == Align::Left ? 0 : TextWidth(text, size);
  // Text 40 wide at x = 100 starts at 60 when right-aligned, at 80 when centred.
  const double x = at.x - (align == Align::Right ? width : align == Align::Centre ? width / 2 : 0);
  Gdiplus::SolidBrush brush(ColourOf(colour));
  graphics_.DrawString(wide.c_str(), static_cast<INT>(wide.size()), &font,
                       Gdiplus::PointF(Real(x), Real(at.y - ascent)), Gdiplus::StringFormat::GenericTypographic(),
                       &brush);
}

double GdiplusCanvas::TextWidth(const std::string& text, double size) {
  const std::wstring wide = WideFromUtf8(text);
  Gdiplus::Font font(family_, Real(size), Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  Gdiplus::RectF bounds;
  graphics_.MeasureString(wide.c_str(), static_cast<INT>(wide.size()), &font, Gdiplus::PointF(0, 0),
                          Gdiplus::StringFormat::GenericTypographic(), &bounds);
  return bounds.Width;
}

// Replaces the clip set before instead of narrowing it, so clips do not nest.
void GdiplusCanvas::Clip(const Rect& rect) { graphics_.SetClip(RectOf(rect)); }

void GdiplusCanvas::ResetClip() { graphics_.ResetClip(); }

}  // namespace plot
