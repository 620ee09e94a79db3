// The preview window on a real X display, opened from the main dialog while
// it runs modally, as in the program: Ctrl+P and a double-click on the path
// field open it; it reads in the background and draws the capture; a drag
// pans and the wheel zooms the time axis; Save PNG writes the shown picture;
// a file that cannot be read shows its code's text.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/wx/preview_window.h"
#include "app/wx/quandel_dlg.h"
#include "app/wx/template_layout.h"
#include "base/result_code.h"
#include "plot/figure.h"
#include "samples.h"

namespace fs = std::filesystem;

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok    " : "FAILED", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

// Lets the event loop run until `done` holds or 20 s pass.
bool WaitFor(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    wxYield();
    wxMilliSleep(10);
  }
  return true;
}

// Lets pending events and drawing happen.
void Settle() {
  for (int i = 0; i < 10; ++i) {
    wxYield();
    wxMilliSleep(10);
  }
}

// The preview windows that are children of the dialog, newest last.
CPreviewWindow* NewestPreview(wxWindow* dialog) {
  CPreviewWindow* newest = nullptr;
  for (wxWindow* child : dialog->GetChildren()) {
    if (auto* preview = dynamic_cast<CPreviewWindow*>(child)) newest = preview;
  }
  return newest;
}

// How many pixels of the plot area, as shown on the screen, have `colour`.
int PixelsOfColour(wxWindow* area, plot::Colour colour) {
  const wxSize size = area->GetClientSize();
  wxBitmap bitmap(size);
  {
    wxClientDC screen(area);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
  }
  const wxImage image = bitmap.ConvertToImage();
  int count = 0;
  const unsigned char* rgb = image.GetData();
  for (int i = 0; i < size.x * size.y; ++i) {
    if (rgb[3 * i] == colour.red && rgb[3 * i + 1] == colour.green && rgb[3 * i + 2] == colour.blue) ++count;
  }
  return count;
}

wxPoint CentreOf(wxWindow* window) {
  return window->ClientToScreen(wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2));
}

void Scenario(CQuandelDlg& dialog, const fs::path& folder) {
  const fs::path capture = folder / "version2.bin";
  for (const SampleFile& file : DemoSamples(20000)) {
    if (file.name == "version2.bin") WriteFileBytes(capture.string(), file.bytes);
  }
  wxUIActionSimulator input;

  // Ctrl+P with a capture in the path field.
  dialog.m_editPath->ChangeValue(capture.string());
  dialog.m_editPath->SetFocus();
  Settle();
  input.Char('p', wxMOD_CONTROL);
  Check(WaitFor([&] { return NewestPreview(&dialog) != nullptr; }), "Ctrl+P opens the preview");
  CPreviewWindow* preview = NewestPreview(&dialog);
  if (preview == nullptr) return;
  Check(WaitFor([&] { return !preview->Reading() && preview->IsShownOnScreen(); }), "the preview reads the capture");
  Check(preview->ShownFigure().has_value() && preview->ShownFigure()->panels.size() == 3,
        "the figure has the capture's three groups");
  preview->PlotArea()->Update();
  Settle();
  const int blue = PixelsOfColour(preview->PlotArea(), plot::TraceColour(0));
  const int lanes = PixelsOfColour(preview->PlotArea(), plot::kLaneColour);
  Check(blue > 100 && lanes > 100, "CH1 and the digital lanes are drawn on the screen (" + std::to_string(blue) +
                                       " and " + std::to_string(lanes) + " pixels)");
  Check(preview->SaveButton()->IsEnabled(), "Save PNG is enabled");

  // The dialog stays usable while the preview is open.
  Check(dialog.m_btnConvert->IsEnabled() && dialog.m_editPath->IsEnabled(), "the dialog's controls stay enabled");

  // Zoom in around the middle, then drag to the right: earlier times.
  const double fullFrom = preview->ViewFrom(), fullTo = preview->ViewTo();
  preview->ZoomAt(preview->PlotArea()->GetClientSize().x / 2.0, 0.25);
  Check(WaitFor([&] { return !preview->Reading(); }) && preview->ViewTo() - preview->ViewFrom() < (fullTo - fullFrom) * 0.3,
        "zooming narrows the time window");
  Check(preview->ShownFigure() && preview->ShownFigure()->from == preview->ViewFrom(),
        "the figure is read again for the narrower window");
  const double zoomedFrom = preview->ViewFrom();
  const wxPoint middle = CentreOf(preview->PlotArea());
  input.MouseMove(middle);
  Settle();
  input.MouseDown();
  Settle();
  for (int step = 1; step <= 5; ++step) {
    input.MouseMove(middle.x + 30 * step, middle.y);
    Settle();
  }
  input.MouseUp();
  Check(WaitFor([&] { return preview->ViewFrom() < zoomedFrom && !preview->Reading(); }),
        "a drag to the right shows earlier times");

  // Save PNG writes the shown picture at the plot area's size.
  const fs::path saved = folder / "saved.png";
  Check(preview->SavePicture(saved.string()), "Save PNG writes the picture");
  wxImage image;
  Check(image.LoadFile(saved.string(), wxBITMAP_TYPE_PNG) && image.GetSize() == preview->PlotArea()->GetClientSize(),
        "the saved PNG has the plot area's size");
  preview->Destroy();
  Settle();

  // A double-click on the path field, with a file that is no capture.
  const fs::path junk = folder / "junk.bin";
  WriteFileBytes(junk.string(), Bytes(100, 0x5A));
  dialog.m_editPath->ChangeValue(junk.string());
  input.MouseMove(CentreOf(dialog.m_editPath));
  Settle();
  input.MouseDblClick();
  Check(WaitFor([&] { return NewestPreview(&dialog) != nullptr; }), "a double-click on the path field opens the preview");
  preview = NewestPreview(&dialog);
  if (preview == nullptr) return;
  Check(WaitFor([&] { return !preview->Reading(); }), "the preview finishes reading");
  plot::Figure ignored;
  const ResultCode code = plot::BuildFigure(junk.string().c_str(), {}, ignored);
  Check(code != RC_OK && preview->Message() == ToWx(ResultCodeText(code)),
        "a file that cannot be read shows \"" + preview->Message().utf8_string() + "\"");
  Check(!preview->ShownFigure() && !preview->SaveButton()->IsEnabled(), "nothing to save");
  preview->Destroy();
}

class PreviewTestApp : public wxApp {
 public:
  bool OnInit() override {
    wxInitAllImageHandlers();
    const fs::path folder = fs::temp_directory_path() / ("tarnwick-preview-" + std::to_string(wxGetProcessId()));
    fs::create_directories(folder);
    {
      CQuandelDlg dialog;
      dialog.CallAfter([&] {
        Scenario(dialog, folder);
        dialog.EndModal(wxID_OK);
      });
      dialog.ShowModal();
    }
    fs::remove_all(folder);
    return false;
  }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(PreviewTestApp);

int main(int argc, char** argv) {
  wxEntry(argc, argv);
  std::printf("%s\n", g_failures == 0 ? "all preview checks passed" : "preview checks FAILED");
  return g_failures == 0 ? 0 : 1;
}
