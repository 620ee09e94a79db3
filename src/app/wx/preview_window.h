// The preview: a resizable window that shows a capture's figure. It reads in
// the background (one reader thread at a time does the work; a newer view
// stops an older reader), so the dialog never waits. The mouse wheel zooms
// the time axis around the pointer, a drag pans it, "Save PNG" writes the
// shown picture; a file that cannot be read shows its code's text.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <wx/button.h>
#include <wx/frame.h>

#include "plot/figure.h"
#include "plot/time_view.h"

// The menu command and its text in the dialog's context menu (Ctrl+P).
inline constexpr int IDM_PREVIEW = 0x0E50;
inline constexpr const char* PREVIEW_MENU_TEXT = "&Preview\tCtrl+P";

class CPreviewWindow : public wxFrame {
 public:
  CPreviewWindow(wxWindow* parent, const std::string& path);
  ~CPreviewWindow() override;

  // What the window shows: a figure, or a message (while reading, or the
  // text of a file that cannot be read).
  const std::optional<plot::Figure>& ShownFigure() const { return m_figure; }
  const wxString& Message() const { return m_message; }
  bool Reading() const { return m_reading; }
  double ViewFrom() const { return m_view.from; }
  double ViewTo() const { return m_view.to; }
  wxWindow* PlotArea() const { return m_plot; }
  wxButton* SaveButton() const { return m_save; }

  // Zooms by `factor` (below 1: closer) around the plot area's pixel column x.
  void ZoomAt(double x, double factor);
  // Moves the view by `pixels` of the plot area (positive: to later times).
  void PanBy(double pixels);
  // Writes the shown picture as PNG; false when nothing is shown or the write fails.
  bool SavePicture(const wxString& path);

 private:
  struct ReadLink;
  void StartReading();
  void OnRead(wxThreadEvent& event);
  void OnPaint();
  void OnWheel(wxMouseEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnSave();
  // Where the time axis lies in the plot area as it is now.
  plot::TimeAxisPlace AxisPlace();

  std::string m_path;
  wxWindow* m_plot = nullptr;
  wxButton* m_save = nullptr;
  std::optional<plot::Figure> m_figure;
  wxString m_message;
  bool m_reading = false;
  plot::TimeView m_view;
  std::optional<int> m_dragX;
  int m_generation = 0;
  std::shared_ptr<ReadLink> m_link;
  std::shared_ptr<std::atomic<bool>> m_stop;
  std::map<int, std::thread> m_readers;
};

// The first path of the dialog's path field (a batch gives one per line).
std::string FirstPreviewPath(const wxString& field);
