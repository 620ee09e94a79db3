// The wx pieces of a batch in the main dialog: the drop target that takes
// files and folders, the sink that brings a batch job's notifications to the
// dialog's thread, and the summary window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/event.h>

#include "app/batch_logic.h"
#include "base/status.h"

// A batch job's notification on the dialog's thread: GetInt() the kind,
// GetExtraLong() the value.
wxDECLARE_EVENT(EVT_BATCH_STATUS, wxThreadEvent);

// Hands the dropped paths (UTF-8) to `take`.
class PathDropTarget : public wxFileDropTarget {
 public:
  explicit PathDropTarget(std::function<void(const std::vector<std::string>&)> take) : take_(std::move(take)) {}
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;

 private:
  std::function<void(const std::vector<std::string>&)> take_;
};

// Queues each notification to `target` as an EVT_BATCH_STATUS event.
class BatchEventSink : public ConversionStatusSink {
 public:
  explicit BatchEventSink(wxEvtHandler* target) : target_(target) {}
  void Post(std::int32_t kind, std::int32_t value) override;

 private:
  wxEvtHandler* target_;
};

// The batch's end: what converted, what failed and why, what never started,
// and a button that opens the output folder in the desktop's file manager.
class BatchSummaryDlg : public wxDialog {
 public:
  BatchSummaryDlg(wxWindow* parent, const dialog::Batch& batch);
  static constexpr int ID_OPEN_FOLDER = wxID_HIGHEST + 40;
  static inline const char* const TITLE = dialog::BATCH_SUMMARY_TITLE;
};

// The UTF-8 text of a wxString, and back.
std::string Utf8Of(const wxString& text);
wxString FromUtf8(const std::string& text);
