#include "plot/cairo_canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace plot {

namespace {

// A sans-serif face that every Linux desktop has under some name.
constexpr const char* kFontFamily = "sans-serif";
// The face fontconfig gives for it on Debian, where Debian installs it.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The face of a figure's text, made once for the process: read from its file
// by FreeType where it is installed, which spares fontconfig's start-up
// (reading its configuration and the caches of every font: some 10 ms, more
// than drawing the rest of a picture); else "sans-serif" as fontconfig finds
// it. Cairo serialises its own use of the face between threads.
cairo_font_face_t* FigureFontFace() {
  static cairo_font_face_t* const face = []() -> cairo_font_face_t* {
    FT_Library library = nullptr;
    FT_Face file = nullptr;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kFontFile, 0, &file) == 0) {
      cairo_font_face_t* loaded = cairo_ft_font_face_create_for_ft_face(file, 0);
      if (cairo_font_face_status(loaded) == CAIRO_STATUS_SUCCESS) return loaded;  // kept for the process
      cairo_font_face_destroy(loaded);
    }
    if (file != nullptr) FT_Done_Face(file);
    if (library != nullptr) FT_Done_FreeType(library);
    return cairo_toy_font_face_create(kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  }();
  return face;
}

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
  SetFont(size);
  const double width = align == Align::Left ? 0 : Advance(text);
  SetColour(colour);
  cairo_move_to(cairo_, at.x - (align == Align::Right ? width : align == Align::Centre ? width / 2 : 0), at.y);
  cairo_show_text(cairo_, text.c_str());
}

void CairoCanvas::SetFont(double size) {
  cairo_set_font_face(cairo_, FigureFontFace());
  cairo_set_font_size(cairo_, size);
}

double CairoCanvas::TextWidth(const std::string& text, double size) {
  SetFont(size);
  return Advance(text);
}

double CairoCanvas::Advance(const std::string& text) {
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
