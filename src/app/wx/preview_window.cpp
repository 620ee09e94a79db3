/*
 * Shows a figure built from a file on a background thread. StartReading launches a numbered reader
 * for the current view, which posts its result as an event; OnRead, on the window's thread, joins
 * that reader and keeps the result if its number is the latest. Zooming, panning and resizing
 * change what is wanted and start another read, while the old figure stays on show. Readers never
 * touch the window's members: they share just the mutex-guarded link and their own stop flag.
 * Painting and axis measurement draw through one canvas adapter.
 */
#include "app/wx/preview_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "app/wx/template_layout.h"
#include "base/result_code.h"
#include "plot/draw_figure.h"
#include "plot/plot_file.h"

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace {

// The main dialog runs modally, and GTK then lets no other window of its
// window group have the mouse or the keyboard. The preview takes a group of
// its own, so that it works beside the dialog. (The two GTK functions are
// looked up at run time: the dialog is built without GTK's headers.)
void TakeOwnWindowGroup([[maybe_unused]] wxWindow& window) {
#ifdef __WXGTK__
  using GroupNew = void* (*)();
  using GroupAdd = void (*)(void*, void*);
  using Unref = void (*)(void*);
  const auto groupNew = reinterpret_cast<GroupNew>(dlsym(RTLD_DEFAULT, "gtk_window_group_new"));
  const auto groupAdd = reinterpret_cast<GroupAdd>(dlsym(RTLD_DEFAULT, "gtk_window_group_add_window"));
  const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
  // If a function or the native handle is missing, the window simply stays in its present group.
  if (groupNew == nullptr || groupAdd == nullptr || unref == nullptr || window.GetHandle() == nullptr) return;
  void* group = groupNew();
  groupAdd(group, window.GetHandle());
  unref(group);  // the window holds it
#endif
}

// Carries the reader's number as its int and a shared pointer to the ReadResult as its payload.
wxDEFINE_EVENT(EVT_PREVIEW_READ, wxThreadEvent);

wxColour WxColour(plot::Colour colour) { return wxColour(colour.red, colour.green, colour.blue); }

// The drawing interface on wxWidgets' graphics context.
class GraphicsCanvas : public plot::Canvas {
 public:
  explicit GraphicsCanvas(wxGraphicsContext& gc) : gc_(gc) {}
  void Line(plot::Point from, plot::Point to, plot::Colour colour, double width) override {
    gc_.SetPen(gc_.CreatePen(wxGraphicsPenInfo(WxColour(colour)).Width(width)));
    gc_.StrokeLine(from.x, from.y, to.x, to.y);
  }
  void Polyline(std::span<const plot::Point> points, plot::Colour colour, double width) override {
    std::vector<wxPoint2DDouble> line;
    line.reserve(points.size());
    for (const plot::Point& p : points) line.emplace_back(p.x, p.y);
    // Bevelled joins cut the corners off; mitred ones would stick out as spikes at sharp peaks.
    gc_.SetPen(gc_.CreatePen(wxGraphicsPenInfo(WxColour(colour)).Width(width).Join(wxJOIN_BEVEL)));
    gc_.StrokeLines(line.size(), line.data());
  }
  void FillRectangle(const plot::Rect& rect, plot::Colour colour) override {
    wxGraphicsPath path = gc_.CreatePath();
    path.AddRectangle(rect.x, rect.y, rect.width, rect.height);
    gc_.SetBrush(wxBrush(WxColour(colour)));
    gc_.FillPath(path);
  }
  void FillRectangles(std::span<const plot::Rect> rects, plot::Colour colour) override {
    wxGraphicsPath path = gc_.CreatePath();
    for (const plot::Rect& rect : rects) path.AddRectangle(rect.x, rect.y, rect.width, rect.height);
    gc_.SetBrush(wxBrush(WxColour(colour)));
    // With the winding rule, places where rectangles overlap stay filled; the default odd-even
    // rule would leave holes there.
    gc_.FillPath(path, wxWINDING_RULE);
  }
  void StrokeRectangle(const plot::Rect& rect, plot::Colour colour, double width) override {
    wxGraphicsPath path = gc_.CreatePath();
    path.AddRectangle(rect.x, rect.y, rect.width, rect.height);
    gc_.SetPen(gc_.CreatePen(wxGraphicsPenInfo(WxColour(colour)).Width(width)));
    gc_.StrokePath(path);
  }
  void Text(plot::Point at, const std::string& text, double size, plot::Colour colour,
            plot::Align align) override {
    const wxString wide = wxString::FromUTF8(text);
    SetFont(size, colour);
    double width = 0, height = 0, descent = 0, leading = 0;
    gc_.GetTextExtent(wide, &width, &height, &descent, &leading);
    const double x = at.x - (align == plot::Align::Right ? width : align == plot::Align::Centre ? width / 2 : 0);
    // DrawText wants the top left corner, while `at` lies on the baseline. With height 20 and
    // descent 4 the text starts 16 above at.y; with width 30, right alignment moves it 30 to the
    // left and centring 15.
    gc_.DrawText(wide, x, at.y - (height - descent));
  }
  double TextWidth(const std::string& text, double size) override {
    // Sets the same font as Text, so the measured width is the drawn one; the colour has no effect
    // on it.
    SetFont(size, {});
    double width = 0, height = 0;
    gc_.GetTextExtent(wxString::FromUTF8(text), &width, &height);
    return width;
  }
  void Clip(const plot::Rect& rect) override { gc_.Clip(rect.x, rect.y, rect.width, rect.height); }
  void ResetClip() override { gc_.ResetClip(); }

 private:
  void SetFont(double size, plot::Colour colour) {
    // wxFontInfo takes points: a size of 16 makes a 12 point font.
    wxFont font(wxFontInfo(size * 0.75).Family(wxFONTFAMILY_SWISS));
    gc_.SetFont(font, WxColour(colour));
  }
  wxGraphicsContext& gc_;
};

// What a reader hands the window.
struct ReadResult {
  ResultCode code = RC_OK;
  plot::Figure figure;
};

}  // namespace

// The window a reader reports to; null once the window has gone.
struct CPreviewWindow::ReadLink {
  // Held by a reader from its test of `window` until its event is queued, so the destructor cannot
  // clear the pointer in between.
  std::mutex mutex;
  wxEvtHandler* window = nullptr;
};

std::string FirstPreviewPath(const wxString& field) {
  wxString path = field.BeforeFirst('\n');
  path.Trim(true).Trim(false);
  if (path.empty()) return {};
  wxFileName name(path);
  // Fixed against the current directory now, so a later change of directory does not alter which
  // file is read.
  name.MakeAbsolute();
  const wxCharBuffer buffer = name.GetFullPath().fn_str();
  // A name that cannot be converted to the file system's encoding gives an empty path.
  return buffer.data() != nullptr ? std::string(buffer.data()) : std::string();
}

CPreviewWindow::CPreviewWindow(wxWindow* parent, const std::string& path)
    : wxFrame(parent, wxID_ANY, "Preview - " + wxFileName(wxString(path.c_str(), wxConvFile)).GetFullName(),
              wxDefaultPosition, wxSize(900, 600)),
      m_path(path),
      m_link(std::make_shared<ReadLink>()) {
  m_link->window = this;
  TakeOwnWindowGroup(*this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_plot = new wxWindow(this, wxID_ANY);
  // wxAutoBufferedPaintDC requires this background style.
  m_plot->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_save = new wxButton(this, wxID_ANY, "Save PNG");
  m_save->Disable();
  sizer->Add(m_plot, 1, wxEXPAND);
  sizer->Add(m_save, 0, wxALL | wxALIGN_RIGHT, 6);
  SetSizer(sizer);
  m_message = "Reading...";
  m_plot->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  m_plot->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // Resizing changes the number of columns wanted, so the figure is read again. Before the first
    // figure there is just a repaint, and the first read goes on.
    if (m_view.known) StartReading();
    m_plot->Refresh();
    event.Skip();
  });
  m_plot->Bind(wxEVT_MOUSEWHEEL, &CPreviewWindow::OnWheel, this);
  m_plot->Bind(wxEVT_LEFT_DOWN, &CPreviewWindow::OnMouse, this);
  m_plot->Bind(wxEVT_LEFT_UP, &CPreviewWindow::OnMouse, this);
  m_plot->Bind(wxEVT_MOTION, &CPreviewWindow::OnMouse, this);
  m_save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); });
  Bind(EVT_PREVIEW_READ, &CPreviewWindow::OnRead, this);
  StartReading();
}

CPreviewWindow::~CPreviewWindow() {
  {
    // The lock is released before the joins below: a reader waiting for it could otherwise never
    // finish.
    std::lock_guard<std::mutex> lock(m_link->mutex);
    m_link->window = nullptr;
  }
  if (m_stop) m_stop->store(true);
  // A std::thread destroyed while joinable ends the program. Older readers were already told to
  // stop when their successors started, so setting the latest flag is enough.
  for (auto& [generation, reader] : m_readers) reader.join();
}

void CPreviewWindow::StartReading() {
  if (m_stop) m_stop->store(true);
  // Each reader gets a flag of its own, so stopping the old one does not stop the new one.
  m_stop = std::make_shared<std::atomic<bool>>(false);
  plot::FigureRequest request;
  // Before the first layout the plot area has no size yet: the window's will do.
  request.columns = static_cast<std::size_t>(std::max({m_plot->GetClientSize().x, GetClientSize().x, 200}));
  if (m_view.known) {
    request.from = m_view.from;
    request.to = m_view.to;
  }
  const int generation = ++m_generation;
  m_reading = true;
  std::shared_ptr<ReadLink> link = m_link;
  std::shared_ptr<std::atomic<bool>> stop = m_stop;
  // The thread works on copies and does not capture `this`. A stopped reader still posts its event
  // while the window lives, which is how OnRead comes to join it.
  m_readers.emplace(generation, std::thread([link, stop, request, generation, path = m_path]() mutable {
    auto result = std::make_shared<ReadResult>();
    // A plain pointer, kept valid by the captured `stop` even after m_stop has moved on to a newer
    // flag.
    request.stop = stop.get();
    result->code = plot::BuildFigure(path.c_str(), request, result->figure);
    std::lock_guard<std::mutex> lock(link->mutex);
    if (link->window == nullptr) return;
    auto* event = new wxThreadEvent(EVT_PREVIEW_READ);
    event->SetInt(generation);
    event->SetPayload(result);
    // wxQueueEvent may be called from any thread and takes ownership of the event.
    wxQueueEvent(link->window, event);
  }));
}

void CPreviewWindow::OnRead(wxThreadEvent& event) {
  const int generation = event.GetInt();
  if (auto reader = m_readers.find(generation); reader != m_readers.end()) {
    reader->second.join();  // its last act was this event
    m_readers.erase(reader);
  }
  // Checked after the join, so outdated readers are cleaned up too. If readers 2 and 3 are
  // running, the result of 2 is dropped and the window still counts as reading until 3 arrives.
  if (generation != m_generation) return;  // an older view
  m_reading = false;
  const auto result = event.GetPayload<std::shared_ptr<ReadResult>>();
  if (result->code != RC_OK) {
    m_figure.reset();
    m_message = ToWx(ResultCodeText(result->code));
    m_save->Disable();
  } else {
    m_figure = std::move(result->figure);
    m_message.clear();
    // The first figure sets the view to its whole range; later ones leave the user's zoom and
    // position alone.
    if (!m_view.known) m_view.Start(m_figure->from, m_figure->to);
    m_save->Enable();
  }
  m_plot->Refresh();
}

void CPreviewWindow::OnPaint() {
  wxAutoBufferedPaintDC dc(m_plot);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return;
  GraphicsCanvas canvas(*gc);
  const wxSize size = m_plot->GetClientSize();
  if (m_figure) {
    plot::DrawFigure(*m_figure, canvas, size.x, size.y);
  } else {
    plot::DrawMessage(canvas, size.x, size.y, m_message.utf8_string());
  }
}

plot::TimeAxisPlace CPreviewWindow::AxisPlace() {
  // Without a figure the axis is taken to span the whole width.
  if (!m_figure) return {0, static_cast<double>(m_plot->GetClientSize().x)};
  wxClientDC dc(m_plot);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  GraphicsCanvas canvas(*gc);
  return plot::TimeAxisPlaceOf(*m_figure, canvas, m_plot->GetClientSize().x);
}

void CPreviewWindow::ZoomAt(double x, double factor) {
  if (!m_view.known) return;
  m_view.ZoomAround(m_view.TimeAt(AxisPlace(), x), factor);
  StartReading();
}

void CPreviewWindow::PanBy(double pixels) {
  if (!m_view.known) return;
  m_view.PanBy(pixels * m_view.SecondsPerPixel(AxisPlace()));
  StartReading();
}

void CPreviewWindow::OnWheel(wxMouseEvent& event) {
  // A wheel rotation of 120 with a delta of 120 is one notch, and a fine step of 30 is 0.25. The
  // lower bound of 1 avoids division by zero.
  const double notches = static_cast<double>(event.GetWheelRotation()) / std::max(event.GetWheelDelta(), 1);
  // As a power, two notches zoom as much as one notch twice, and turning back by the same amount
  // undoes it.
  if (notches != 0) ZoomAt(event.GetX(), std::pow(plot::kZoomPerNotch, notches));
}

void CPreviewWindow::OnMouse(wxMouseEvent& event) {
  if (event.LeftDown()) {
    m_dragX = event.GetX();
    // With the mouse captured, the button's release is seen even outside the plot area.
    if (!m_plot->HasCapture()) m_plot->CaptureMouse();
  } else if (event.LeftUp()) {
    m_dragX.reset();
    if (m_plot->HasCapture()) m_plot->ReleaseMouse();
  } else if (event.Dragging() && m_dragX) {
    // Dragging to the right brings earlier times into view.
    PanBy(*m_dragX - event.GetX());
    // Each motion pans by the step since the last one: going from 100 to 110 and then 115 pans by
    // -10 and then -5.
    m_dragX = event.GetX();
  }
  event.Skip();
}

bool CPreviewWindow::SavePicture(const wxString& path) {
  if (!m_figure) return false;
  const wxSize size = m_plot->GetClientSize();
  const wxCharBuffer name = path.fn_str();
  return name.data() != nullptr &&
         plot::WriteFigureFile(*m_figure, name.data(), plot::PlotFormat::Png, {size.x, size.y}) == RC_OK;
}

void CPreviewWindow::OnSave() {
  const wxFileName input(wxString(m_path.c_str(), wxConvFile));
  // Suggests the input's folder and its name with the last extension replaced: "run.txt" becomes
  // "run.png".
  wxFileDialog dialog(this, "Save PNG", input.GetPath(), input.GetName() + ".png", "PNG files (*.png)|*.png",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  if (!SavePicture(dialog.GetPath())) {
    wxMessageBox(ToWx(ResultCodeText(RC_WRITE_FAILED)), "Error", wxOK | wxICON_NONE, this);
  }
}
