// The plot model: a figure of a capture, free of any toolkit. One panel per
// group of the capture model (a group of more units than a panel has axes
// for takes several): analog and math channels, a measurement log's traces
// and a sample log's channels as traces, one scale per unit;
// digital lines as the lanes of a logic-analyser strip. Every signal is
// reduced onto pixel columns in one streaming pass (m4_reduction.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "base/result_code.h"
#include "plot/m4_reduction.h"

namespace plot {

struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Colour&) const = default;
};

// The picture's background.
inline constexpr Colour kBackground{255, 255, 255};

// The colours of the traces, in order (Okabe and Ito's palette, told apart
// by colour-blind eyes, its light ones darkened to stand out from the
// background at least 3:1), and the one colour of every digital lane.
inline constexpr Colour kTracePalette[] = {{0, 114, 178},  {213, 94, 0},   {204, 121, 167}, {184, 128, 0},
                                           {56, 140, 200}, {140, 125, 0},  {0, 158, 115},   {0, 0, 0}};
Colour TraceColour(std::size_t index);
inline constexpr Colour kLaneColour{0, 158, 115};

// The texts of a figure are well-formed UTF-8, as every canvas takes them:
// a name or unit read from a file, or a file name, has its bytes that are
// not UTF-8 replaced by U+FFFD (safetext::ValidUtf8).
struct Signal {
  std::string name;  // "CH1", "D3", "F2", a log's source
  std::string unit;  // "V"; "" for digital lines
  Colour colour;
  ReducedSeries series;
};

enum class PanelKind { Traces, Lanes };

struct Panel {
  PanelKind kind = PanelKind::Traces;
  std::string name;  // the group's name: "analog", "digital", "math", "traces", "channels"
  std::vector<Signal> signals;
};

// The value axes of a traces panel: one per unit, shared by its traces (in
// the order the units first appear), at most two on each side of the plot
// (by turns: the first on the left, the second on the right).
struct AxisGroup {
  std::string unit;
  std::vector<std::size_t> signals;  // indexes into the panel's signals
};
inline constexpr std::size_t kAxesPerSide = 2;
inline constexpr std::size_t kMostAxes = 2 * kAxesPerSide;
std::vector<AxisGroup> AxisGroupsOf(const Panel& panel);

// A traces panel as panels of at most kMostAxes units each (the signals in
// their order, each new panel taking the units that follow); a panel that
// needs no more axes, or of lanes, stays as it is.
std::vector<Panel> SplitByAxes(Panel panel);

struct Figure {
  std::string title;  // "NAME.bin: waveform, version2"
  double from = 0;    // the time window shown, in seconds
  double to = 1;
  std::vector<Panel> panels;
};

// What to draw of a capture.
struct FigureRequest {
  std::size_t columns = 1200;        // pixel columns to reduce onto (at least the plot's width)
  std::optional<double> from, to;    // the time window; the whole capture when missing
  std::string channels;              // as --channels takes them ("CH1,D0-D7"); empty: all
  const std::atomic<bool>* stop = nullptr;  // set to end the reading early (the figure is then incomplete)
};

// Reads `path` and builds its figure. RC_OK, or the code of a file that
// cannot be read (the figure then holds what came before the fault), or
// RC_BAD_WAVEFORM_PARAMETER for a channel list that names no channel there
// (`message` then says which).
ResultCode BuildFigure(const char* path, const FigureRequest& request, Figure& figure, std::string* message = nullptr);

}  // namespace plot
