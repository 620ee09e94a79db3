// PNG files of figures (Cairo): drawn in bands and deflated apart, read back
// by Cairo's own PNG reader (libpng), they hold the very pixels of the figure
// drawn onto one surface.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "plot/cairo_canvas.h"
#include "plot/draw_figure.h"
#include "plot/plot_file.h"
#include "plot/png_file.h"
#include "samples.h"
#include "test_support.h"

namespace {

// The RGB of every pixel of an RGB24 or ARGB32 surface, row after row.
std::string PixelsOf(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::string pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, data + y * stride + 4 * x, 4);
      pixels += static_cast<char>(pixel >> 16);
      pixels += static_cast<char>(pixel >> 8);
      pixels += static_cast<char>(pixel);
    }
  }
  return pixels;
}

TEST(PlotPng, BandsGiveThePictureOfOneSurface) {
  testing_support::ScratchDirectory scratch;
  for (const SampleFile& file : DemoSamples(3000)) {
    const std::string path = scratch.File(file.name);
    testing_support::WriteFileBytes(path, file.bytes);
    plot::Figure figure;
    ASSERT_EQ(plot::BuildFigure(path.c_str(), {}, figure), RC_OK) << file.name;
    for (const plot::PlotSize size : {plot::PlotSize{1200, 800}, plot::PlotSize{641, 479}, plot::PlotSize{200, 201}}) {
      const std::string what = file.name + " at " + std::to_string(size.width) + "x" + std::to_string(size.height);
      cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height);
      cairo_t* cairo = cairo_create(whole);
      plot::CairoCanvas canvas(cairo);
      plot::DrawFigure(figure, canvas, size.width, size.height);
      cairo_destroy(cairo);
      const std::string png = scratch.File("picture.png");
      ASSERT_EQ(plot::RenderFigureFile(figure, png, plot::PlotFormat::Png, size), RC_OK) << what;
      cairo_surface_t* read = cairo_image_surface_create_from_png(png.c_str());
      ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS) << what;
      EXPECT_EQ(cairo_image_surface_get_width(read), size.width) << what;
      EXPECT_EQ(cairo_image_surface_get_height(read), size.height) << what;
      EXPECT_TRUE(PixelsOf(read) == PixelsOf(whole)) << what;
      cairo_surface_destroy(read);
      cairo_surface_destroy(whole);
    }
  }
}

// Runs of every length up to a few times the longest match (258 bytes), of
// zeros and of other bytes (a channel that repeats while another changes),
// across row and band ends: libpng reads back the very pixels.
TEST(PlotPng, RunsOfAnyLengthReadBack) {
  testing_support::ScratchDirectory scratch;
  constexpr int kWidth = 701, kHeight = 90;
  std::vector<std::uint32_t> pixels;
  std::mt19937 engine(7);
  const auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  std::uint32_t colour = 0;
  while (pixels.size() < std::size_t{kWidth} * kHeight) {
    const std::uint32_t change = random() % 4;  // red, green, blue or all three
    colour = change == 3 ? random() & 0xFFFFFFu : colour ^ ((random() % 256) << (8 * change));
    const std::size_t run = random() % 2 == 0 ? random() % 4 + 1 : random() % 400 + 1;
    pixels.insert(pixels.end(), run, colour);
  }
  pixels.resize(std::size_t{kWidth} * kHeight);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
  const std::size_t stride = 4 * kWidth;
  const int top = 37;
  const plot::DeflatedBand bands[] = {plot::DeflateBand({bytes, kWidth, top, stride}, false),
                                      plot::DeflateBand({bytes + stride * top, kWidth, kHeight - top, stride}, true)};
  const std::string png = scratch.File("runs.png");
  ASSERT_TRUE(plot::WritePngFile(png, kWidth, kHeight, bands));
  cairo_surface_t* read = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
  cairo_surface_t* written = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(bytes), CAIRO_FORMAT_RGB24,
                                                                 kWidth, kHeight, static_cast<int>(stride));
  EXPECT_TRUE(PixelsOf(read) == PixelsOf(written));
  cairo_surface_destroy(written);
  cairo_surface_destroy(read);
}

// Text takes the size it is given whatever its alignment: left-aligned text
// (the title, the legend) was once drawn at Cairo's default size.
TEST(PlotCairoText, LeftAlignedTextTakesItsSize) {
  const auto inkRows = [](double size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 100);
    cairo_t* cairo = cairo_create(surface);
    plot::CairoCanvas canvas(cairo);
    canvas.FillRectangle({0, 0, 200, 100}, {255, 255, 255});
    canvas.Text({10, 80}, "H", size, {0, 0, 0}, plot::Align::Left);
    cairo_destroy(cairo);
    const std::string pixels = PixelsOf(surface);
    cairo_surface_destroy(surface);
    int rows = 0;
    for (int y = 0; y < 100; ++y) {
      const std::string row = pixels.substr(static_cast<std::size_t>(y) * 600, 600);
      if (row.find_first_not_of('\xFF') != std::string::npos) ++rows;
    }
    return rows;
  };
  const int small = inkRows(8), large = inkRows(32);
  EXPECT_GT(small, 0);
  EXPECT_GE(large, 3 * small);
}

}  // namespace
