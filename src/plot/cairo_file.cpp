// Figures as files through Cairo: PNG from image surfaces, SVG and PDF from
// Cairo's vector surfaces. A PNG is drawn in two bands of rows at once, each
// on its own surface and thread, and each band deflated where it was drawn;
// the bands meet on whole pixel rows, so the picture is the one a single
// surface gives.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <sys/mman.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include "plot/cairo_canvas.h"
#include "plot/draw_figure.h"
#include "plot/plot_file.h"
#include "plot/png_file.h"

namespace plot {

namespace {

// Draws the figure onto `surface` shifted up by `top` rows; its status.
cairo_status_t DrawOnto(cairo_surface_t* surface, const Figure& figure, PlotSize size, int top) {
  cairo_t* cairo = cairo_create(surface);
  cairo_translate(cairo, 0, -top);
  CairoCanvas canvas(cairo);
  DrawFigure(figure, canvas, size.width, size.height);
  cairo_status_t status = cairo_status(cairo);
  cairo_destroy(cairo);
  cairo_surface_flush(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  return status;
}

// Pixel memory in pieces of 2 MiB, offered to the kernel as huge pages: a
// band of a picture is then a page or two to map instead of a thousand.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
struct FreeMemory {
  void operator()(unsigned char* memory) const { std::free(memory); }
};
std::unique_ptr<unsigned char, FreeMemory> PixelMemory(std::size_t bytes) {
  const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  auto* memory = static_cast<unsigned char*>(std::aligned_alloc(kHugePage, size));
  if (memory != nullptr) madvise(memory, size, MADV_HUGEPAGE);
  return std::unique_ptr<unsigned char, FreeMemory>(memory);
}

// Rows [top, top + rows) of the picture, drawn and deflated.
DeflatedBand DrawBand(const Figure& figure, PlotSize size, int top, int rows, bool last) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, size.width);
  const auto memory = PixelMemory(static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows));
  cairo_surface_t* surface =
      memory ? cairo_image_surface_create_for_data(memory.get(), CAIRO_FORMAT_RGB24, size.width, rows, stride)
             : cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, rows);
  DeflatedBand band;
  if (DrawOnto(surface, figure, size, top) == CAIRO_STATUS_SUCCESS) {
    band = DeflateBand({cairo_image_surface_get_data(surface), size.width, rows,
                        static_cast<std::size_t>(cairo_image_surface_get_stride(surface))},
                       last);
  }
  cairo_surface_destroy(surface);
  return band;
}

ResultCode RenderPng(const Figure& figure, const std::string& path, PlotSize size) {
  const int middle = size.height / 2;
  std::array<DeflatedBand, 2> bands;
  const auto drawBottom = [&] { bands[1] = DrawBand(figure, size, middle, size.height - middle, true); };
  std::thread worker;
  try {
    worker = std::thread(drawBottom);
  } catch (const std::system_error&) {
    drawBottom();  // no thread to be had: one after the other
  }
  bands[0] = DrawBand(figure, size, 0, middle, false);
  if (worker.joinable()) worker.join();
  return WritePngFile(path, size.width, size.height, bands) ? RC_OK : RC_WRITE_FAILED;
}

}  // namespace

void PrepareFigureText() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cairo = cairo_create(surface);
  CairoCanvas canvas(cairo);
  MeasureFigureText(canvas);
  cairo_destroy(cairo);
  cairo_surface_destroy(surface);
}

ResultCode RenderFigureFile(const Figure& figure, const std::string& path, PlotFormat format, PlotSize size) {
  if (format != PlotFormat::Svg && format != PlotFormat::Pdf) return RenderPng(figure, path, size);
  cairo_surface_t* surface = format == PlotFormat::Svg
                                 ? cairo_svg_surface_create(path.c_str(), size.width, size.height)
                                 : cairo_pdf_surface_create(path.c_str(), size.width, size.height);
  // The picture's size in pixels, as --plot-size gives it (Cairo's default unit is the point).
  if (format == PlotFormat::Svg) cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  cairo_status_t status = DrawOnto(surface, figure, size, 0);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS ? RC_OK : RC_WRITE_FAILED;
}

}  // namespace plot
