// Any bytes as an input of any family, through the capture model and what
// it feeds: the facts and their JSON, every group streamed with each choice
// of parts (and raw), the csv, npz, mat and wav files, and the picture's
// figure of the whole capture and of a window inside it, each drawn into
// memory by Cairo (a text Cairo refuses, such as a name that is not UTF-8,
// is a finding). A file that starts with a log's magic is named as that
// log, so that it is read as one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "capture/capture.h"
#include "capture/capture_json.h"
#include "export/export.h"
#include "fuzz_support.h"
#include "plot/cairo_canvas.h"
#include "plot/draw_figure.h"
#include "plot/figure.h"

namespace {

const char* InputName(const std::uint8_t* data, std::size_t size) {
  if (size >= 4 && std::memcmp(data, "MSLG", 4) == 0) return "capture.mlg";
  if (size >= 4 && std::memcmp(data, "SPLG", 4) == 0) return "capture.slg";
  return "capture.bin";
}

// A piece must hold as many entries in each of its spans as it has rows.
void CheckPiece(const capture::SamplePiece& piece, std::size_t rowsPerPiece) {
  const auto fits = [&](std::size_t entries) { return entries == 0 || entries == piece.rows; };
  bool good = piece.rows > 0 && piece.rows <= rowsPerPiece && fits(piece.times.size());
  for (const capture::ChannelColumn& column : piece.columns) {
    good = good && fits(column.values.size()) && fits(column.times.size()) && fits(column.codes.size()) &&
           fits(column.levels.size());
  }
  if (!good) std::abort();
}

ResultCode StreamEveryGroup(const char* path, const capture::CaptureInfo& info) {
  ResultCode worst = RC_OK;
  for (std::size_t g = 0; g < info.groups.size(); ++g) {
    for (int way = 0; way < 4; ++way) {
      capture::SampleRequest request;
      request.group = g;
      request.rowsPerPiece = 257;
      request.rawWaveform = way == 3;
      if (way < 3) request.parts = static_cast<capture::SampleParts>(way);
      const ResultCode code = capture::StreamSamples(path, info, request, [&](const capture::SamplePiece& piece) {
        CheckPiece(piece, request.rowsPerPiece);
        return true;
      });
      if (code != RC_OK) worst = code;
    }
  }
  return worst;
}

// Draws the figure on a Cairo image surface in memory, as a picture file
// is drawn; the drawing must succeed.
void DrawInMemory(const plot::Figure& figure) {
  constexpr int kWidth = 300, kHeight = 200;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cairo = cairo_create(surface);
  plot::CairoCanvas canvas(cairo);
  plot::DrawFigure(figure, canvas, kWidth, kHeight);
  const cairo_status_t status = cairo_status(cairo);
  cairo_destroy(cairo);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) fuzzing::BreakContract(cairo_status_to_string(status), status);
}

// The figure of the whole capture, then of its middle third, each drawn.
void BuildFigures(const std::string& input, const capture::CaptureInfo& info) {
  plot::FigureRequest request;
  request.columns = 300;
  plot::Figure whole;
  (void)plot::BuildFigure(input.c_str(), request, whole);
  DrawInMemory(whole);  // a figure cut short by a fault too, as the preview shows it
  double from = 0.0, to = 0.0;
  if (!capture::TimeSpan(input.c_str(), info, {}, from, to)) return;
  request.from = from + (to - from) / 3;
  request.to = to - (to - from) / 3;
  plot::Figure window;
  (void)plot::BuildFigure(input.c_str(), request, window);
  DrawInMemory(window);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzzing::WriteInput(InputName(data, size), data, size);
  const capture::CaptureInfo info = capture::ReadCaptureInfo(input.c_str());
  ResultCode code = info.code;
  if (code == RC_OK) {
    (void)capture::CaptureInfoJsonLine(info, input);
    code = StreamEveryGroup(input.c_str(), info);
    for (const auto format : {options::OutputFormat::Csv, options::OutputFormat::Npz, options::OutputFormat::Mat,
                              options::OutputFormat::Wav}) {
      options::ExportSettings settings;
      settings.format = format;
      settings.overwrite = true;
      std::string message;
      const ResultCode exported = exports::ExportCapture(input, ".", settings, message);
      if (exported < RC_OK || exported > RC_WRITE_FAILED) code = exported;  // FinishInput tells
    }
    BuildFigures(input, info);
  }
  fuzzing::FinishInput(code);
  return 0;
}
