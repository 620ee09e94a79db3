/*
 * Shows a capture's figure in a window of its own while worker threads do the reading. Opening,
 * resizing, zooming and dragging lead to StartReading, which stops the reader before it and starts
 * one for the present view. A reader posts its ReadResult to the window, where OnRead joins the
 * thread, drops results of older generations and keeps the figure that OnPaint and OnSave use.
 * Window state belongs to the window's thread; readers share with it the ReadLink and a stop flag.
 * Closing the window joins the readers still held before the object deletes itself.
 */
#include "app/win32/preview_window.h"

#include <commdlg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/win32/winlayer.h"
#include "base/result_code.h"
#include "platform/platform.h"
#include "plot/draw_figure.h"
#include "plot/gdiplus_canvas.h"
#include "plot/plot_file.h"
#include "plot/time_view.h"
#include "text/number_text.h"

namespace {

// Its lParam carries a ReadResult pointer, and whoever handles the message takes over the object.
constexpr UINT WM_PREVIEW_READ = WM_APP + 17;
constexpr int kSaveId = 1;
constexpr int kStatusId = 2;
constexpr int kBarHeight = 36;
constexpr const wchar_t* kClassName = L"TarnwickPreview";

// One reader's outcome. `generation` says which StartReading call it answers; `figure` is used
// when `code` is RC_OK.
struct ReadResult {
  int generation = 0;
  ResultCode code = RC_OK;
  plot::Figure figure;
};

// The window a reader reports to; null once the window has gone.
struct ReadLink {
  std::mutex mutex;
  HWND window = nullptr;
};

// With -1 as the length the count includes the closing NUL: L"ab" gives 3 bytes, cut to 2 at the
// end. A count of 1 is an empty text and 0 a failure, and both return an empty string.
std::string Utf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(bytes - 1));
  return utf8;
}

// Must be made with `new`: Procedure deletes the object when its window is gone.
class PreviewWindow {
 public:
  explicit PreviewWindow(std::string path) : path_(std::move(path)), link_(std::make_shared<ReadLink>()) {}

  HWND Create(HWND owner) {
    const std::size_t separator = platform::LastFolderSeparator(path_);
    // A path without a folder separator is itself the name.
    const std::string name = separator == std::string::npos ? path_ : path_.substr(separator + 1);
    const std::wstring title = L"Preview - " + plot::WideFromUtf8(name);
    // `this` travels as the creation parameter, from which Procedure learns the object at
    // WM_NCCREATE.
    hwnd_ = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                            CW_USEDEFAULT, 900, 600, owner, nullptr, GetModuleHandleW(nullptr), this);
    return hwnd_;
  }

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<PreviewWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      // Set here because WM_CREATE and WM_SIZE arrive before CreateWindowExW returns, and their
      // handlers already use `hwnd_`.
      self->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<PreviewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE, when no object is
    // attached yet.
    if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    const LRESULT result = self->Handle(message, wParam, lParam);
    // WM_NCDESTROY is the last message a window gets. The result was taken before the delete, and
    // the object must not be touched after it.
    if (message == WM_NCDESTROY) delete self;
    return result;
  }

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_CREATE: OnCreate(); return 0;
      case WM_SIZE: OnSize(); return 0;
      // Claims the background is erased, which avoids a flash before each repaint; OnPaint fills
      // the whole client area itself.
      case WM_ERASEBKGND: return 1;
      case WM_PAINT: OnPaint(); return 0;
      case WM_PREVIEW_READ: OnRead(reinterpret_cast<ReadResult*>(lParam)); return 0;
      case WM_MOUSEWHEEL: OnWheel(wParam, lParam); return 0;
      // The capture keeps the mouse moves coming when the pointer leaves the window, and x can
      // then be negative, hence the signed cast.
      case WM_LBUTTONDOWN: dragX_ = static_cast<short>(LOWORD(lParam)); SetCapture(hwnd_); return 0;
      case WM_LBUTTONUP: dragX_.reset(); ReleaseCapture(); return 0;
      case WM_MOUSEMOVE: OnDrag(wParam, lParam); return 0;
      case WM_COMMAND:
        if (LOWORD(wParam) == kSaveId && HIWORD(wParam) == BN_CLICKED) OnSave();
        return 0;
      case WM_DESTROY: OnDestroy(); return 0;
      default: return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
  }

  void OnCreate() {
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // The controls are made at 0,0 and OnSize puts them in place. Saving stays disabled until
    // OnRead has a figure.
    save_ = CreateWindowExW(0, L"BUTTON", L"Save PNG", WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, 0, 0,
                            90, 26, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSaveId)), nullptr, nullptr);
    status_ = CreateWindowExW(0, L"STATIC", L"Reading...", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, 0, 0,
                              400, 26, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusId)), nullptr,
                              nullptr);
    SendMessageW(save_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // No lock is needed yet: the first reader starts on the next line and must find the window
    // set.
    link_->window = hwnd_;
    StartReading();
  }

  void OnDestroy() {
    {
      // A reader tests and posts under the same lock, so it has either posted already or will find
      // null. The lock ends before the joins, since a reader needs it to finish and would
      // otherwise wait for this thread forever.
      std::lock_guard<std::mutex> lock(link_->mutex);
      link_->window = nullptr;
    }
    // This flag belongs to the newest reader; StartReading has already stopped the earlier ones.
    if (stop_) stop_->store(true);
    // A thread object destroyed while joinable would end the program, so each reader is joined
    // before the map is cleared.
    for (auto& [generation, reader] : readers_) reader.join();
    readers_.clear();
  }

  // The client area less the bar: a client height of 600 leaves 564 for the plot. The floor of 1
  // keeps the bitmap in OnPaint from having no size when the window is tiny or minimised.
  SIZE PlotSize() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return {std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom - kBarHeight, 1)};
  }

  void OnSize() {
    const SIZE size = PlotSize();
    // A 26-pixel button in the 36-pixel bar leaves 5 above and below. With a plot 800 wide it
    // spans 700 to 790, and the status line gets 680 from x = 10.
    MoveWindow(save_, size.cx - 100, size.cy + 5, 90, 26, TRUE);
    MoveWindow(status_, 10, size.cy + 5, std::max<LONG>(size.cx - 120, 10), 26, TRUE);
    // While the view is unknown the first reader is still to report, and a size change does not
    // restart it.
    if (view_.known) StartReading();
    InvalidateRect(hwnd_, nullptr, FALSE);
  }

  void StartReading() {
    if (stop_) stop_->store(true);
    // Each reader gets a flag of its own. Clearing the old one for reuse would let a reader that
    // had not yet looked at it carry on.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    plot::FigureRequest request;
    // Even a very narrow window asks for 200 columns.
    request.columns = static_cast<std::size_t>(std::max<LONG>(PlotSize().cx, 200));
    // Until a figure has been read, the request keeps its default range.
    if (view_.known) {
      request.from = view_.from;
      request.to = view_.to;
    }
    const int generation = ++generation_;
    reading_ = true;
    // The reader holds copies and shared pointers and no `this`. The shared flag stays alive for
    // it even after `stop_` points to a newer one.
    readers_.emplace(generation, std::thread([link = link_, stop = stop_, request, generation, path = path_]() mutable {
      auto result = std::make_unique<ReadResult>();
      result->generation = generation;
      request.stop = stop.get();
      result->code = plot::BuildFigure(path.c_str(), request, result->figure);
      // Held across both the test and the post, so OnDestroy cannot clear the window between them.
      std::lock_guard<std::mutex> lock(link->mutex);
      // If the window has gone or the post fails, `result` still owns the object and frees it.
      if (link->window != nullptr && PostMessageW(link->window, WM_PREVIEW_READ, 0,
                                                  reinterpret_cast<LPARAM>(result.get()))) {
        result.release();  // the window owns it now
      }
    }));
  }

  void OnRead(ReadResult* posted) {
    // Owned from the first line, so that the early return for an older view frees it too.
    const std::unique_ptr<ReadResult> result(posted);
    if (auto reader = readers_.find(result->generation); reader != readers_.end()) {
      reader->second.join();  // its last act was this message
      readers_.erase(reader);
    }
    // Stopped readers may report as well. They are joined above, but their figure or error must
    // not replace what the newest view will bring.
    if (result->generation != generation_) return;  // an older view
    reading_ = false;
    if (result->code != RC_OK) {
      // A failed read drops the earlier figure, so the message is painted in its place and there
      // is nothing to save.
      figure_.reset();
      message_ = Utf8(win::Wide(ResultCodeText(result->code)));
      EnableWindow(save_, FALSE);
    } else {
      figure_ = std::move(result->figure);
      message_.clear();
      // The first figure gives the view its range; later ones leave the user's zoom and pan alone.
      if (!view_.known) view_.Start(figure_->from, figure_->to);
      EnableWindow(save_, TRUE);
    }
    SetWindowTextW(status_, plot::WideFromUtf8(StatusText()).c_str());
    InvalidateRect(hwnd_, nullptr, FALSE);
  }

  // "3 groups, 7 channels" or the message shown.
  std::string StatusText() const {
    if (!figure_) return message_;
    std::size_t channels = 0;
    for (const plot::Panel& panel : figure_->panels) channels += panel.signals.size();
    std::string text = numtext::IntText(static_cast<std::int64_t>(figure_->panels.size())) + " groups, ";
    text += numtext::IntText(static_cast<std::int64_t>(channels)) + " channels; wheel: zoom, drag: pan";
    return text;
  }

  // During a new read the earlier figure stays on screen; "Reading..." appears in the plot when
  // there is no figure to show.
  void Draw(Gdiplus::Graphics& graphics, SIZE size) {
    plot::GdiplusCanvas canvas(graphics);
    if (figure_) {
      plot::DrawFigure(*figure_, canvas, size.cx, size.cy);
    } else {
      plot::DrawMessage(canvas, size.cx, size.cy, reading_ ? "Reading..." : message_);
    }
  }

  void OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd_, &paint);
    RECT client{};
    GetClientRect(hwnd_, &client);
    // Gives the bar its background, and the plot area too should GDI+ not start.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const SIZE size = PlotSize();
    if (plot::StartGdiplus()) {
      // The picture is composed off screen and copied in one step, so a half-drawn figure is never
      // seen.
      Gdiplus::Bitmap buffer(size.cx, size.cy, PixelFormat24bppRGB);
      {
        // The inner block ends this Graphics, and with it any drawing still pending, before the
        // bitmap is copied.
        Gdiplus::Graphics graphics(&buffer);
        Draw(graphics, size);
      }
      Gdiplus::Graphics screen(dc);
      screen.DrawImage(&buffer, 0, 0, size.cx, size.cy);
    }
    EndPaint(hwnd_, &paint);
  }

  // Finding the axis takes a canvas though nothing is shown, so a 1 by 1 bitmap supplies one.
  // Without a figure the axis is taken as the whole plot width.
  plot::TimeAxisPlace AxisPlace() {
    const SIZE size = PlotSize();
    if (!figure_) return {0, static_cast<double>(size.cx)};
    Gdiplus::Bitmap scratch(1, 1, PixelFormat24bppRGB);
    Gdiplus::Graphics graphics(&scratch);
    plot::GdiplusCanvas canvas(graphics);
    return plot::TimeAxisPlaceOf(*figure_, canvas, size.cx);
  }

  void OnWheel(WPARAM wParam, LPARAM lParam) {
    if (!view_.known) return;
    // The wheel message gives screen coordinates, unlike the button messages, and they are
    // negative on a monitor left of or above the main one.
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ScreenToClient(hwnd_, &at);
    // WHEEL_DELTA is 120: a delta of 240 is 2 notches and zooms by kZoomPerNotch squared, -120 by
    // its inverse, and 60 from a fine wheel by its square root.
    const double notches = static_cast<double>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
    view_.ZoomAround(view_.TimeAt(AxisPlace(), at.x), std::pow(plot::kZoomPerNotch, notches));
    StartReading();
  }

  // Each move pans by the distance since the last one. From x = 300 to 310 the difference is -10
  // pixels, which moves the view back by 10 times the seconds per pixel.
  void OnDrag(WPARAM wParam, LPARAM lParam) {
    if (!dragX_ || (wParam & MK_LBUTTON) == 0 || !view_.known) return;
    const int x = static_cast<short>(LOWORD(lParam));
    // Dragging to the right brings earlier times into view.
    view_.PanBy((*dragX_ - x) * view_.SecondsPerPixel(AxisPlace()));
    dragX_ = x;
    StartReading();
  }

  void OnSave() {
    if (!figure_) return;
    // The buffer both suggests a name and receives the chosen path; 32768 characters leave room
    // for long paths.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring name = plot::WideFromUtf8(plot::PlotFileName(path_.c_str(), plot::PlotFormat::Png));
    std::copy(name.begin(), name.end(), file.begin());
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = hwnd_;
    // The filter list ends in two NULs: the one written here and the literal's own.
    request.lpstrFilter = L"PNG files (*.png)\0*.png\0";
    request.lpstrFile = file.data();
    request.nMaxFile = static_cast<DWORD>(file.size());
    request.lpstrDefExt = L"png";
    // OFN_NOCHANGEDIR keeps the current directory, because that is where the converters write.
    request.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
    // False also when the user cancels, so nothing is reported.
    if (!GetSaveFileNameW(&request)) return;
    // The plot's present size, so that the file has the proportions seen on screen.
    const SIZE size = PlotSize();
    if (plot::WriteFigureFile(*figure_, Utf8(file.data()), plot::PlotFormat::Png, {size.cx, size.cy}) != RC_OK) {
      MessageBoxW(hwnd_, win::Wide(ResultCodeText(RC_WRITE_FAILED)).c_str(), L"Error", MB_OK);
    }
  }

  std::string path_;
  HWND hwnd_ = nullptr;
  HWND save_ = nullptr;
  HWND status_ = nullptr;
  // The last figure read; empty before the first result and after a failed read.
  std::optional<plot::Figure> figure_;
  std::string message_;
  bool reading_ = false;
  plot::TimeView view_;
  std::optional<int> dragX_;
  // Number of the newest reader; a result with a lower one is out of date.
  int generation_ = 0;
  // Shared with the readers, so the mutex exists for as long as one of them may lock it.
  std::shared_ptr<ReadLink> link_;
  std::shared_ptr<std::atomic<bool>> stop_;
  // Readers not yet joined, by generation. The window's thread alone touches the map, so it needs
  // no lock.
  std::map<int, std::thread> readers_;
};

// The class is registered at the first call, and the outcome, failure included, is kept for later
// calls.
bool RegisterPreviewClass() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = PreviewWindow::Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0;
  }();
  return registered;
}

}  // namespace

HWND OpenPreviewWindow(HWND owner, const std::string& path) {
  if (!RegisterPreviewClass() || !plot::StartGdiplus()) return nullptr;
  auto* window = new PreviewWindow(path);
  // A window that could not be made has deleted its object on WM_NCDESTROY.
  const HWND hwnd = window->Create(owner);
  if (hwnd == nullptr) return nullptr;
  ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

std::string PreviewPathOf(const std::wstring& field) {
  // L"a.cap\r\nb.cap" gives L"a.cap"; without a line break the whole field is taken.
  std::wstring path = field.substr(0, field.find_first_of(L"\r\n"));
  if (path.empty()) return {};
  // Asked with no buffer, the call returns the size including the NUL; the second returns the
  // length without it. A result not below `length` did not fit, and the path then stays as typed.
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length > 0) {
    std::wstring whole(length, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), length, whole.data(), nullptr);
    if (got > 0 && got < length) path = whole.substr(0, got);
  }
  return win::ToAnsiCodePage(path);
}
