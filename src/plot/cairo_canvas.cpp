#include "plot/cairo_canvas.h"

namespace plot {

namespace {

// A sans-serif face that every Linux desktop has under some name.
constexpr const char* kFontFamily = "sans-serif";

}  // namespace

void CairoCanvas::SetColour(Colour colour) {
  cairo_set_source_rgb(cairo_, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

void CairoCanvas::Line(Point from, Point to, Colour colour, double width) {
  SetColour(colour);
  cairo_set_line_width(cairo_, width);
  cairo_move_to(cairo_, from.x, from.y);
  cairo_line_to(cairo_, to.x, to.y);
  cairo_stroke(cairo_);
}

void CairoCanvas::Polyline(std::span<const Point> points, Colour colour, double width) {
  if (points.empty()) return;
  SetColour(colour);
  cairo_set_line_width(cairo_, width);
  cairo_set_line_join(cairo_, CAIRO_LINE_JOIN_BEVEL);
  cairo_move_to(cairo_, points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cairo_, points[i].x, points[i].y);
  cairo_stroke(cairo_);
}

void CairoCanvas::FillRectangle(const Rect& rect, Colour colour) {
  SetColour(colour);
  cairo_rectangle(cairo_, rect.x, rect.y, rect.width, rect.height);
  cairo_fill(cairo_);
}

void CairoCanvas::FillRectangles(std::span<const Rect> rects, Colour colour) {
  if (rects.empty()) return;
  SetColour(colour);
  // One path filled as the union of its rectangles, whichever way they overlap.
  cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_WINDING);
  for (const Rect& rect : rects) cairo_rectangle(cairo_, rect.x, rect.y, rect.width, rect.height);
  cairo_fill(cairo_);
}

void CairoCanvas::StrokeRectangle(const Rect& rect, Colour colour, double width) {
  SetColour(colour);
  cairo_set_line_width(cairo_, width);
  cairo_rectangle(cairo_, rect.x, rect.y, rect.width, rect.height);
  cairo_stroke(cairo_);
}

void CairoCanvas::Text(Point at, const std::string& text, double size, Colour colour, Align align) {
  const double width = align == Align::Left ? 0 : TextWidth(text, size);
  SetColour(colour);
  cairo_move_to(cairo_, at.x - (align == Align::Right ? width : align == Align::Centre ? width / 2 : 0), at.y);
  cairo_show_text(cairo_, text.c_str());
}

double CairoCanvas::TextWidth(const std::string& text, double size) {
  cairo_select_font_face(cairo_, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cairo_, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cairo_, text.c_str(), &extents);
  return extents.x_advance;
}

void CairoCanvas::Clip(const Rect& rect) {
  cairo_save(cairo_);
  cairo_rectangle(cairo_, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(cairo_);
}

void CairoCanvas::ResetClip() { cairo_restore(cairo_); }

}  // namespace plot
