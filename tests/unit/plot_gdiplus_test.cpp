// Text on GDI+ (Windows): a Windows without the figure's font family still
// draws the title, the labels and the legend, in GDI+'s generic sans serif.
#ifdef _WIN32

#include <gtest/gtest.h>

#include "plot/gdiplus_canvas.h"

namespace {

// The pixels of `text` drawn black on white in `family` that are not white.
int InkOf(const wchar_t* family, const std::string& text) {
  Gdiplus::Bitmap bitmap(200, 60, PixelFormat24bppRGB);
  {
    Gdiplus::Graphics graphics(&bitmap);
    plot::GdiplusCanvas canvas(graphics, family);
    canvas.FillRectangle({0, 0, 200, 60}, {255, 255, 255});
    EXPECT_GT(canvas.TextWidth(text, 16), 10.0);
    canvas.Text({10, 40}, text, 16, {0, 0, 0}, plot::Align::Left);
  }
  int ink = 0;
  for (INT y = 0; y < 60; ++y) {
    for (INT x = 0; x < 200; ++x) {
      Gdiplus::Color colour;
      bitmap.GetPixel(x, y, &colour);
      if (colour.GetR() < 128) ++ink;
    }
  }
  return ink;
}

TEST(PlotGdiplusText, AMissingFamilyFallsBackToTheGenericSansSerif) {
  ASSERT_TRUE(plot::StartGdiplus());
  EXPECT_GT(InkOf(L"No Such Family Tarnwick", "CH1 (mV)"), 20);
  EXPECT_GT(InkOf(plot::kTextFamily, "CH1 (mV)"), 20);
}

}  // namespace

#endif
