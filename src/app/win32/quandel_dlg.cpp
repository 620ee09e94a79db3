/*
 * Connects the main window to the shared dialog logic. kMessageMap sends each message to a method,
 * and most methods pass the decision to a dialog:: function together with *this, through which
 * that function changes the window. Files from Browse, from a drop and from a command line of
 * several come together in TakeInputs, which sets `m_chosen` and the path field. OnConvert then
 * starts a batch or a single job, whose progress returns as posted messages to OnBatchStatus and
 * OnConvertStatus.
 */
#include "app/win32/quandel_dlg.h"

#include <commctrl.h>

#include <utility>

#include "app/resource.h"
#include "app/win32/about_dlg.h"
#include "app/win32/batch_summary_dlg.h"
#include "app/win32/options_window.h"
#include "app/win32/preview_window.h"
#include "app/win32/tip_dlg.h"
#include "app/win32/wide_text.h"

// Posting returns at once, so a worker never waits for the window, and the status is handled later
// on the window's own thread.
void WindowStatusSink::Post(std::int32_t kind, std::int32_t value) {
  PostMessageA(window_, message_, static_cast<WPARAM>(kind), static_cast<LPARAM>(value));
}

using Result = std::optional<LRESULT>;

// A handler that returns an empty Result leaves the message to the default handling; a value, 0
// included, ends it here.
const win::MessageMapEntry<CQuandelDlg> CQuandelDlg::kMessageMap[] = {
    win::OnMessage<CQuandelDlg>(WM_SYSCOMMAND,
                                [](CQuandelDlg& d, WPARAM id, LPARAM param) {
                                  return d.OnSysCommand(static_cast<UINT>(id), param);
                                }),
    win::OnMessage<CQuandelDlg>(WM_PAINT, [](CQuandelDlg& d, WPARAM, LPARAM) { return d.OnPaint(); }),
    win::OnMessage<CQuandelDlg>(WM_QUERYDRAGICON,
                                [](CQuandelDlg& d, WPARAM, LPARAM) -> Result {
                                  return reinterpret_cast<LRESULT>(d.OnQueryDragIcon());
                                }),
    win::OnCommand<CQuandelDlg>(BN_CLICKED, IDC_BUTTON_BROWSE,
                                [](CQuandelDlg& d, WPARAM, LPARAM) -> Result {
                                  d.OnBrowse();
                                  return 0;
                                }),
    win::OnCommand<CQuandelDlg>(BN_CLICKED, IDC_BUTTON_CONVERT,
                                [](CQuandelDlg& d, WPARAM, LPARAM) -> Result {
                                  d.OnConvert();
                                  return 0;
                                }),
    win::OnMessage<CQuandelDlg>(WM_CONVERT_STATUS,
                                [](CQuandelDlg& d, WPARAM kind, LPARAM value) -> Result {
                                  return d.OnConvertStatus(kind, value);
                                }),
    win::OnMessage<CQuandelDlg>(WM_BATCH_STATUS,
                                [](CQuandelDlg& d, WPARAM kind, LPARAM value) -> Result {
                                  return d.OnBatchStatus(kind, value);
                                }),
    win::OnMessage<CQuandelDlg>(WM_DROPFILES,
                                [](CQuandelDlg& d, WPARAM drop, LPARAM) {
                                  return d.OnDropFiles(reinterpret_cast<HDROP>(drop));
                                }),
};

CQuandelDlg::CQuandelDlg(std::vector<std::wstring> startPaths)
    : win::Dialog(IDD_QUANDEL_DIALOG),
      m_hIcon(LoadIconW(win::Application::Current().Instance(), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_startPaths(std::move(startPaths)) {}

// A job that outlives the dialog posts to no one.
CQuandelDlg::~CQuandelDlg() {
  // The jobs share the sinks and may still hold them after the dialog has gone, so the sinks are
  // detached here and not just released.
  m_jobSink->Detach();
  m_batchSink->Detach();
}

// Ties the control members to their windows; OnInitDialog, EnableInputs and the path handling all
// work through these members.
void CQuandelDlg::DoDataExchange(win::DataExchange& exchange) {
  exchange.Bind(IDC_EDIT_PATH, m_editPath);
  exchange.Bind(IDC_PROGRESS_CONVERT, m_progress);
  exchange.Bind(IDC_BUTTON_CONVERT, m_btnConvert);
  exchange.Bind(IDC_BUTTON_BROWSE, m_btnBrowse);
}

BOOL CQuandelDlg::OnInitDialog() {
  win::Dialog::OnInitDialog();
  // FALSE returns this window's own copy of the system menu, which may be changed without touching
  // other windows.
  HMENU systemMenu = GetSystemMenu(Handle(), FALSE);
  const std::wstring aboutItem = win::LoadResourceString(IDS_ABOUTBOX);
  // The whole group depends on the About text: if that resource is missing, Preview and Options
  // are not added either.
  if (systemMenu != nullptr && !aboutItem.empty()) {
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(systemMenu, MF_STRING, IDM_PREVIEW, PREVIEW_MENU_TEXT);
    AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutItem.c_str());
    AppendMenuW(systemMenu, MF_STRING, IDM_OPTIONS, win::Wide(dialog::OPTIONS_MENU_TEXT).c_str());
  }
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  // A single start file just fills the field. Several go through TakeInputs below, once the window
  // is ready.
  if (m_startPaths.size() == 1) m_editPath.SetText(m_startPaths.front());
  // A double-click on the path field opens the preview.
  SetWindowSubclass(m_editPath.Handle(), PathFieldProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
  // Set before any job can post; the window does not change afterwards.
  m_statusSink.SetWindow(Handle());
  m_batchEvents.SetWindow(Handle());
  // Files and folders dropped from the desktop's file manager.
  DragAcceptFiles(Handle(), TRUE);
  // Several files on the command line: a choice of several, a batch for Convert.
  if (m_startPaths.size() > 1) {
    std::vector<std::string> paths;
    for (const std::wstring& path : m_startPaths) paths.push_back(win::ToUtf8(path));
    TakeInputs(paths);
  }
  return TRUE;
}

std::optional<LRESULT> CQuandelDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return win::DispatchMessageMap<CQuandelDlg>(*this, kMessageMap, message, wParam, lParam);
}

std::optional<LRESULT> CQuandelDlg::OnSysCommand(UINT id, LPARAM) {
  // The system uses the low four bits of a system command itself: 0xF012 must be read as 0xF010.
  // The ids added to this menu therefore need those bits zero, as 0x0E50 has.
  switch (id & 0xFFF0) {
    case IDM_ABOUTBOX: {
      CAboutDlg about;
      about.DoModal();
      return 0;
    }
    case IDM_OPTIONS:
      EditOptions(this, ProgramOptions());
      return 0;
    case IDM_PREVIEW:
      OnPreview();
      return 0;
    default:
      return std::nullopt;  // move, close, minimise and the rest
  }
}

// Minimised, the window shows the icon centred in its client area.
std::optional<LRESULT> CQuandelDlg::OnPaint() {
  // Not minimised: the default handling paints the dialog.
  if (!IsIconic(Handle())) return std::nullopt;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(Handle(), &paint);
  // Has the background behind the icon erased first.
  SendMessageW(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(Handle(), &client);
  // The 1 rounds an odd remainder up: a client width of 37 and an icon of 32 give (5 + 1) / 2 = 3,
  // a width of 36 gives 5 / 2 = 2.
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, m_hIcon);
  EndPaint(Handle(), &paint);
  return 0;
}

void CQuandelDlg::OnPreview() {
  // A batch shows its first file: the field holds "first (+N more)".
  std::wstring field = m_editPath.Text();
  // Taking the first entry relies on ConvertsBatch being true only for a list that is not empty.
  // Otherwise the field's own text is previewed, typed or chosen.
  if (dialog::ConvertsBatch(m_chosen, win::ToUtf8(field))) field = win::FromUtf8(m_chosen.front());
  OpenPreviewWindow(Handle(), PreviewPathOf(field));
}

LRESULT CALLBACK CQuandelDlg::PathFieldProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                 DWORD_PTR dialog) {
  // `dialog` is the pointer OnInitDialog gave to SetWindowSubclass, so the object must outlive the
  // path field. The double-click also goes on to the field, which still selects the word.
  if (message == WM_LBUTTONDBLCLK) reinterpret_cast<CQuandelDlg*>(dialog)->OnPreview();
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

void CQuandelDlg::OnBrowse() {
  // The folder in which the dialog opens comes from the settings store, as UTF-8.
  const win::ChosenFiles chosen =
      win::ChooseFilesToOpen(dialog::BROWSE_FILTER, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT,
                             win::FromUtf8(dialog::RememberedFolder(ProgramStore())));
  // Refused before TakeInputs, so the earlier choice and the path field stay as they were.
  if (chosen.tooMany) {
    MessageBox(L"Too many files for one choice: choose fewer, or drop their folder onto this window.",
               win::Wide(dialog::ERROR_CAPTION), MB_OK);
    return;
  }
  std::vector<std::string> paths;
  for (const std::wstring& path : chosen.paths) paths.push_back(win::ToUtf8(path));
  TakeInputs(paths);
}

std::optional<LRESULT> CQuandelDlg::OnDropFiles(HDROP drop) {
  std::vector<std::string> paths;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    // The length asked for excludes the NUL: a path of 12 characters gets room for 13, and the
    // resize to the copied count removes the extra one.
    std::wstring path(length + 1, L'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
    paths.push_back(win::ToUtf8(path));
  }
  // Frees the drop's memory, so the names must have been copied out by now. It runs whether or not
  // the files are taken.
  DragFinish(drop);
  // Nothing changes under a running conversion.
  if (IsWindowEnabled(m_btnConvert.Handle())) TakeInputs(paths);
  return 0;
}

void CQuandelDlg::TakeInputs(const std::vector<std::string>& paths) {
  // A running batch works from `m_chosen`, so the list must not change under it.
  if (BatchRunning()) return;
  const std::vector<std::string> inputs = dialog::TakeChosenPaths(paths, ProgramOptions().Values(), ProgramStore());
  // When nothing usable was given, the previous choice and the field stay.
  if (inputs.empty()) return;
  // The list and the field are set together, because OnConvert and OnPreview compare them to tell
  // a batch from a single file.
  m_chosen = inputs;
  m_editPath.SetText(win::FromUtf8(dialog::PathFieldText(inputs)));
  // The chosen file's folder becomes the current directory, where the next
  // conversion writes.
  if (inputs.size() == 1) win::EnterFolderOf(win::FromUtf8(inputs.front()));
}

void CQuandelDlg::OnConvert() {
  // A batch takes its files from `m_chosen`, since the field holds just a summary of them. A
  // single conversion takes the field's text, so a typed path works too, turned into the narrow
  // encoding the converters expect.
  if (dialog::ConvertsBatch(m_chosen, win::ToUtf8(m_editPath.Text()))) {
    dialog::StartBatch(*this, m_batch, m_chosen, ProgramOptions().Values(), m_batchSink);
    return;
  }
  dialog::OnConvert(*this, win::ToAnsiCodePage(m_editPath.Text()), ProgramOptions().Values(), m_jobSink);
}

LRESULT CQuandelDlg::OnBatchStatus(WPARAM kind, LPARAM value) {
  // Both numbers were widened for the message and are narrowed back to the 32 bits that Post was
  // given.
  dialog::OnBatchStatus(*this, m_batch, static_cast<std::int32_t>(kind), static_cast<std::int32_t>(value),
                        ProgramOptions().Values(), m_batchSink);
  return 0;
}

void CQuandelDlg::OnCancel() {
  // During a batch, Cancel and Esc ask the batch to stop and keep the window open; once it has
  // ended, the next Cancel closes the dialog. A single job does not hold the window: the
  // destructor detaches its sink.
  if (BatchRunning()) {
    dialog::CancelBatch(m_batch);
    return;
  }
  EndDialog(IDCANCEL);
}

void CQuandelDlg::SetBatchTitle(const std::string& title) { SetWindowTextW(Handle(), win::FromUtf8(title).c_str()); }

void CQuandelDlg::RestoreTitle() { SetWindowTextW(Handle(), win::Wide(dialog::MAIN_DIALOG.caption).c_str()); }

void CQuandelDlg::ShowBatchSummary(const dialog::Batch& batch) {
  // Modal: the call returns when the summary is closed, and `batch` is used by reference until
  // then.
  CBatchSummaryDlg summary(this, batch);
  summary.DoModal();
}

// The shared function's result becomes the message's answer, whereas OnBatchStatus answers 0.
LRESULT CQuandelDlg::OnConvertStatus(WPARAM kind, LPARAM value) {
  return dialog::OnConvertStatus(*this, *m_jobSink, static_cast<std::int32_t>(kind),
                                 static_cast<std::int32_t>(value));
}

void CQuandelDlg::EnableInputs(bool enabled) {
  m_editPath.Enable(enabled);
  m_btnConvert.Enable(enabled);
  m_btnBrowse.Enable(enabled);
  // Disabling the focused control leaves the window without a focus, and Esc
  // would not reach the dialog: the dialog itself holds it meanwhile.
  const HWND focus = GetFocus();
  // Covers both a focus already lost and one still on a control that has just been disabled.
  if (!enabled && (focus == nullptr || !IsWindowEnabled(focus))) {
    SetFocus(Handle());
  } else if (enabled && (focus == nullptr || focus == Handle())) {
    // Undoes the parking above. A focus that meanwhile went to another control or window is left
    // where it is.
    SetFocus(m_editPath.Handle());
  }
}

void CQuandelDlg::ShowTip() {
  CTipDlg tip(this);
  tip.DoModal();
}

void CQuandelDlg::ShowError(const std::u16string& text, std::u16string_view caption) {
  MessageBox(win::Wide(text), win::Wide(caption), MB_OK);
}
