// The main dialog: path field, Browse, Convert and the progress bar. It is
// the status sink of the jobs it starts and binds its controls to the
// dialog logic.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/iconbndl.h>
#include <wx/textctrl.h>

#include "app/batch_logic.h"
#include "app/dialog_logic.h"
#include "app/wx/batch_ui.h"
#include "base/status.h"

class CQuandelDlg : public wxDialog, public ConversionStatusSink, private dialog::BatchView {
 public:
  explicit CQuandelDlg(wxWindow* parent = nullptr);
  ~CQuandelDlg() override;

  // Called by a job's thread: queues the notification for the dialog's
  // thread and returns at once.
  void Post(std::int32_t kind, std::int32_t value) override;

  void OnSysCommand(int id);
  // Opens a preview of the path field's capture.
  class CPreviewWindow* OnPreview();
  void OnBrowse();
  void OnConvert();
  std::int32_t OnConvertStatus(std::int32_t kind, std::int32_t value);
  void ShowConversionResult(ResultCode code, const std::string& message = {});

  // Several files: the chosen or dropped paths (folders stand for their
  // files); one file behaves as a Browse of it.
  void TakeInputs(const std::vector<std::string>& paths);
  // Esc or the close button while a batch runs: no further file starts and
  // the running one stops after its current write.
  void CancelBatch();
  bool BatchRunning() const { return m_batch.jobRunning; }

  wxIconBundle m_hIcon;
  wxTextCtrl* m_editPath = nullptr;
  wxGauge* m_progress = nullptr;
  wxButton* m_btnConvert = nullptr;
  wxButton* m_btnBrowse = nullptr;

 private:
  void DoDataExchange();
  void OnInitDialog(wxInitDialogEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);

  // dialog::DialogView
  void EnableInputs(bool enabled) override;
  void SetProgressRange(int lower, int upper) override;
  void SetProgressPosition(int position) override;
  void ShowProgress(bool shown) override;
  void ShowTip() override;
  void ShowError(const std::u16string& text, std::u16string_view caption) override;

  // dialog::BatchView
  void SetBatchTitle(const std::string& title) override;
  void RestoreTitle() override;
  void ShowBatchSummary(const dialog::Batch& batch) override;

  void OnBatchStatus(std::int32_t kind, std::int32_t value);

  int m_progressLower = 0;
  std::vector<std::string> m_chosen;  // the files last chosen or dropped
  // The single file's job posts through it to this dialog.
  std::shared_ptr<dialog::DetachableSink> m_jobSink = std::make_shared<dialog::DetachableSink>(this);
  dialog::Batch m_batch;
  BatchEventSink m_batchEvents{this};
  std::shared_ptr<dialog::DetachableSink> m_batchSink = std::make_shared<dialog::DetachableSink>(&m_batchEvents);
};
