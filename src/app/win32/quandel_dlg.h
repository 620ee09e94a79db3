// The main dialog: the path field, Browse, Convert and the progress bar.
// What it does with a press of Convert and with a job's notifications is
// the dialog logic shared with the other front ends; this class binds it to
// the Win32 controls and boxes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/batch_logic.h"
#include "app/dialog_logic.h"
#include "app/win32/winlayer.h"

#include <shellapi.h>

#include "base/status.h"

// A batch job's notification, posted to the dialog's window.
inline constexpr UINT WM_BATCH_STATUS = WM_CONVERT_STATUS + 1;

// Posts each notification as `message` (WM_CONVERT_STATUS for the single
// job) to the dialog's window, the kind as first parameter, the value as
// second. A job calls it through its DetachableSink; a window that has gone
// away loses it silently.
class WindowStatusSink : public ConversionStatusSink {
 public:
  explicit WindowStatusSink(UINT message = WM_CONVERT_STATUS) : message_(message) {}
  void SetWindow(HWND window) { window_ = window; }
  void Post(std::int32_t kind, std::int32_t value) override;

 private:
  UINT message_;
  HWND window_ = nullptr;
};

class CQuandelDlg : public win::Dialog, private dialog::BatchView {
 public:
  // `startPaths`, the command line's files: one goes into the path field
  // when the dialog opens, several are taken as a choice of several.
  explicit CQuandelDlg(std::vector<std::wstring> startPaths = {});
  ~CQuandelDlg() override;

 protected:
  void DoDataExchange(win::DataExchange& exchange) override;
  BOOL OnInitDialog() override;
  std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Esc or the close box: while a batch runs, stops it instead.
  void OnCancel() override;

 private:
  std::optional<LRESULT> OnSysCommand(UINT id, LPARAM param);
  std::optional<LRESULT> OnPaint();
  HICON OnQueryDragIcon() const { return m_hIcon; }
  void OnBrowse();
  void OnConvert();
  void OnPreview();
  static LRESULT CALLBACK PathFieldProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                             DWORD_PTR dialog);
  LRESULT OnConvertStatus(WPARAM kind, LPARAM value);
  std::optional<LRESULT> OnDropFiles(HDROP drop);
  // Chosen or dropped paths (UTF-8; folders stand for their files): one file
  // is taken as Browse always took it, several make the next batch.
  void TakeInputs(const std::vector<std::string>& paths);
  LRESULT OnBatchStatus(WPARAM kind, LPARAM value);
  bool BatchRunning() const { return m_batch.jobRunning; }

  // dialog::DialogView
  void EnableInputs(bool enabled) override;
  void SetProgressRange(int lower, int upper) override { m_progress.SetRange(lower, upper); }
  void SetProgressPosition(int position) override { m_progress.SetPosition(position); }
  void ShowProgress(bool shown) override { m_progress.Show(shown); }
  void ShowTip() override;
  void ShowError(const std::u16string& text, std::u16string_view caption) override;

  // dialog::BatchView
  void SetBatchTitle(const std::string& title) override;
  void RestoreTitle() override;
  void ShowBatchSummary(const dialog::Batch& batch) override;

  static const win::MessageMapEntry<CQuandelDlg> kMessageMap[];

  HICON m_hIcon;
  win::Edit m_editPath;
  win::ProgressBar m_progress;
  win::Button m_btnConvert;
  win::Button m_btnBrowse;
  WindowStatusSink m_statusSink;
  std::shared_ptr<dialog::DetachableSink> m_jobSink = std::make_shared<dialog::DetachableSink>(&m_statusSink);
  std::vector<std::wstring> m_startPaths;
  std::vector<std::string> m_chosen;  // the files last chosen or dropped
  dialog::Batch m_batch;
  WindowStatusSink m_batchEvents{WM_BATCH_STATUS};
  std::shared_ptr<dialog::DetachableSink> m_batchSink = std::make_shared<dialog::DetachableSink>(&m_batchEvents);
};
