// The main dialog: the path field, Browse, Convert and the progress bar.
// What it does with a press of Convert and with a job's notifications is
// the dialog logic shared with the other front ends; this class binds it to
// the Win32 controls and boxes.
#pragma once

#include <cstdint>
#include <string>

#include "app/dialog_logic.h"
#include "app/win32/winlayer.h"
#include "job/status.h"

// Posts each notification as WM_CONVERT_STATUS to the dialog's window (the
// kind as first parameter, the value as second). It is called while
// g_windowMutex is held; a window that has gone away loses it silently.
class WindowStatusSink : public ConversionStatusSink {
 public:
  void SetWindow(HWND window) { window_ = window; }
  void Post(std::int32_t kind, std::int32_t value) override;

 private:
  HWND window_ = nullptr;
};

class CQuandelDlg : public win::Dialog, private dialog::DialogView {
 public:
  // `startPath` is put into the path field when the dialog opens.
  explicit CQuandelDlg(std::wstring startPath = {});
  ~CQuandelDlg() override;

 protected:
  void DoDataExchange(win::DataExchange& exchange) override;
  BOOL OnInitDialog() override;
  std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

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

  // dialog::DialogView
  void EnableInputs(bool enabled) override;
  void SetProgressRange(int lower, int upper) override { m_progress.SetRange(lower, upper); }
  void SetProgressPosition(int position) override { m_progress.SetPosition(position); }
  void ShowProgress(bool shown) override { m_progress.Show(shown); }
  void ShowTip() override;
  void ShowError(const std::u16string& text, std::u16string_view caption) override;

  static const win::MessageMapEntry<CQuandelDlg> kMessageMap[];

  HICON m_hIcon;
  win::Edit m_editPath;
  win::ProgressBar m_progress;
  win::Button m_btnConvert;
  win::Button m_btnBrowse;
  WindowStatusSink m_statusSink;
  std::wstring m_startPath;
};
