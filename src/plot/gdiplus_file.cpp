// Figures as PNG files through GDI+ on Windows.
#include <vector>

#include "plot/draw_figure.h"
#include "plot/gdiplus_canvas.h"
#include "plot/plot_file.h"

namespace plot {

namespace {

bool PngEncoder(CLSID& encoder) {
  UINT count = 0, bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  // Sized in bytes, not as `count` structures: the strings that the entries point to, MimeType
  // among them, lie in the same buffer, which must therefore outlive the search.
  std::vector<unsigned char> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (std::wstring(codecs[i].MimeType) == L"image/png") {
      encoder = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

// GDI+ finds its fonts as it draws, at no cost worth moving.
void PrepareFigureText() {}

ResultCode RenderFigureFile(const Figure& figure, const std::string& path, PlotFormat format, PlotSize size) {
  CLSID encoder;
  // The order matters: the encoders can be listed only once GDI+ has started. `encoder` is set
  // only when PngEncoder returns true.
  if (format != PlotFormat::Png || !StartGdiplus() || !PngEncoder(encoder)) return RC_WRITE_FAILED;
  Gdiplus::Bitmap bitmap(size.width, size.height, PixelFormat24bppRGB);
  {
    // The inner scope ends the canvas and then the Graphics before the bitmap is saved, so no
    // drawing object still holds it.
    Gdiplus::Graphics graphics(&bitmap);
    GdiplusCanvas canvas(graphics);
    DrawFigure(figure, canvas, size.width, size.height);
  }
  const std::wstring widePath = WideFromUtf8(path);
  return bitmap.Save(widePath.c_str(), &encoder, nullptr) == Gdiplus::Ok ? RC_OK : RC_WRITE_FAILED;
}

}  // namespace plot
