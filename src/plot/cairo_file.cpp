// Figures as files through Cairo: PNG from an image surface, SVG and PDF
// from Cairo's vector surfaces.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "plot/cairo_canvas.h"
#include "plot/draw_figure.h"
#include "plot/plot_file.h"
#include "plot/png_file.h"

namespace plot {

namespace {

cairo_surface_t* MakeSurface(const std::string& path, PlotFormat format, PlotSize size) {
  switch (format) {
    case PlotFormat::Svg: return cairo_svg_surface_create(path.c_str(), size.width, size.height);
    case PlotFormat::Pdf: return cairo_pdf_surface_create(path.c_str(), size.width, size.height);
    default: return cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height);
  }
}

}  // namespace

ResultCode RenderFigureFile(const Figure& figure, const std::string& path, PlotFormat format, PlotSize size) {
  cairo_surface_t* surface = MakeSurface(path, format, size);
  cairo_t* cairo = cairo_create(surface);
  CairoCanvas canvas(cairo);
  DrawFigure(figure, canvas, size.width, size.height);
  cairo_destroy(cairo);
  cairo_surface_flush(surface);
  cairo_status_t status = cairo_surface_status(surface);
  if (status == CAIRO_STATUS_SUCCESS && format == PlotFormat::Png) {
    const bool written = WritePngFile(path, cairo_image_surface_get_data(surface), size.width, size.height,
                                      static_cast<std::size_t>(cairo_image_surface_get_stride(surface)));
    if (!written) status = CAIRO_STATUS_WRITE_ERROR;
  }
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS ? RC_OK : RC_WRITE_FAILED;
}

}  // namespace plot
