// The plot module's one entry (see plot_module_abi.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "plot/plot_file.h"
#include "plot/plot_module_abi.h"

// Unpacks the C request for plot::DrawPlotFile and returns its code as an int; from and to count
// only when their flags are nonzero, and the message goes into the caller's buffer.
extern "C" __attribute__((visibility("default"))) int tarnwick_draw_plot_file_2(const TarnwickPlotRequest* request) {
  plot::PlotSelection selection;
  selection.channels = request->channels;
  if (request->hasFrom != 0) selection.from = request->from;
  if (request->hasTo != 0) selection.to = request->to;
  std::string message;
  const ResultCode code =
      plot::DrawPlotFile(request->inputPath, request->picturePath, static_cast<plot::PlotFormat>(request->format),
                          {request->width, request->height}, selection, &message);
  if (request->messageSize > 0) {
    // One byte is held back for the closing 0: a messageSize of 8 keeps at most 7.
    const std::size_t kept = std::min(message.size(), request->messageSize - 1);
    std::memcpy(request->message, message.data(), kept);
    request->message[kept] = '\0';
  }
  return code;
}
