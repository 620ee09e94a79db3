// drop_hook.dll: window_probe --drop hooks it into the dialog's thread, where
// it makes the drop the desktop's file manager would make. A drop's block
// must be the receiving process's own memory, so it is built here: the
// paths come from the shared memory DROP_PATHS (UTF-16, each ending in a
// NUL, a second NUL after the last), the block is posted as WM_DROPFILES to
// the window that got the message DROP_REQUEST, and the event DROP_DONE is
// set.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shlobj.h>

#include <cstring>

namespace {

void PostDrop(HWND window) {
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, L"TarnwickTestDropPaths");
  if (mapping == nullptr) return;
  const auto* paths = static_cast<const wchar_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  if (paths != nullptr) {
    std::size_t chars = 0;
    while (paths[chars] != L'\0' || paths[chars + 1] != L'\0') ++chars;
    chars += 2;
    HGLOBAL drop = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::memcpy(files + 1, paths, chars * sizeof(wchar_t));
    GlobalUnlock(drop);
    PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    UnmapViewOfFile(paths);
  }
  CloseHandle(mapping);
  HANDLE done = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"TarnwickTestDropDone");
  if (done != nullptr) {
    SetEvent(done);
    CloseHandle(done);
  }
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK DropHook(int code, WPARAM removed, LPARAM message) {
  const auto* got = reinterpret_cast<const MSG*>(message);
  if (code == HC_ACTION && removed == PM_REMOVE && got->message == RegisterWindowMessageW(L"TarnwickTestDrop")) {
    PostDrop(got->hwnd);
  }
  return CallNextHookEx(nullptr, code, removed, message);
}
