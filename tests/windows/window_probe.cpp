// window_probe: looks at the windows of a program from outside, for the
// smoke test of the dialog under Wine.
//
//   window_probe [--gone] [--timeout MS] [--colour RRGGBB] DESKTOP TITLE
//   window_probe --drop DESKTOP TITLE PATH...
//   window_probe --close DESKTOP TITLE
//
// Joins the desktop DESKTOP (Wine's virtual desktop of that name) and waits
// until a visible top-level window captioned TITLE exists, then prints one
// line per child control, in UTF-8:
//   ID<tab>CLASS<tab>enabled|disabled<tab>visible|hidden<tab>X,Y<tab>TEXT<tab>CHECK
// where X,Y is the control's centre on the desktop, TEXT has its line breaks
// as "\n" (a text of several lines stays on one line) and CHECK is checked or
// unchecked for a button (a check box), else -. With --gone it waits
// until no such window is left and prints nothing. With --colour it also
// prints "colour<tab>N": how many pixels of the window, as the desktop shows
// it, have that colour. With --drop it drops the PATHs onto the window as
// the desktop's file manager would (through drop_hook.dll, beside the
// probe) and prints nothing; with --close it asks the window to close (the
// close box's WM_CLOSE). Exit status 0, 1 when
// the wait timed out (10000 ms unless given), 2 for a usage error.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(bytes - 1));
  return utf8;
}

std::wstring Wide(const char* text) {
  const int count = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (count <= 1) return {};
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), count);
  wide.resize(wide.size() - 1);
  return wide;
}

struct Search {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK MatchTopLevel(HWND hwnd, LPARAM parameter) {
  auto& search = *reinterpret_cast<Search*>(parameter);
  wchar_t caption[256];
  if (!IsWindowVisible(hwnd) || GetWindowTextW(hwnd, caption, 256) <= 0 || search.title != caption) return TRUE;
  search.found = hwnd;
  return FALSE;
}

HWND FindTopLevel(const std::wstring& title) {
  Search search{title};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// `text` on one line: "\r\n" and "\n" become the two characters "\n".
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    line += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return line;
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM) {
  wchar_t className[64] = L"";
  wchar_t text[1024] = L"";
  GetClassNameW(hwnd, className, 64);
  // Standard controls answer WM_GETTEXT across processes.
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 1000, nullptr);
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  const char* check = "-";
  if (lstrcmpiW(className, L"Button") == 0) {
    DWORD_PTR state = BST_UNCHECKED;
    SendMessageTimeoutW(hwnd, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 1000, &state);
    check = state == BST_CHECKED ? "checked" : "unchecked";
  }
  std::printf("%d\t%s\t%s\t%s\t%ld,%ld\t%s\t%s\n", GetDlgCtrlID(hwnd), Utf8(className).c_str(),
              IsWindowEnabled(hwnd) ? "enabled" : "disabled", IsWindowVisible(hwnd) ? "visible" : "hidden",
              (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, OneLine(Utf8(text)).c_str(), check);
  return TRUE;
}

// Pixels of `window`'s rectangle on the screen that have colour `rgb`.
long CountColour(HWND window, unsigned long rgb) {
  RECT rect{};
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return 0;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  long count = 0;
  const auto* pixels = static_cast<const unsigned long*>(bits);
  for (long i = 0; i < static_cast<long>(width) * height; ++i) count += (pixels[i] & 0xFFFFFF) == rgb ? 1 : 0;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return count;
}

int Usage() {
  std::fputs("usage: window_probe [--gone] [--timeout MS] [--colour RRGGBB] DESKTOP TITLE\n"
             "       window_probe --drop DESKTOP TITLE PATH...\n"
             "       window_probe --close DESKTOP TITLE\n",
             stderr);
  return 2;
}

// Drops `paths` onto `window`: hands them to drop_hook.dll through shared
// memory, hooks the DLL into the window's thread and asks it to post the
// drop. True once it has.
bool Drop(HWND window, char** paths, int count) {
  std::wstring list;
  for (int i = 0; i < count; ++i) list += Wide(paths[i]) + L'\0';
  list += L'\0';
  const DWORD bytes = static_cast<DWORD>(list.size() * sizeof(wchar_t));
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, L"TarnwickTestDropPaths");
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, L"TarnwickTestDropDone");
  wchar_t module[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring dll(module, length);
  dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"drop_hook.dll";
  HMODULE hook = LoadLibraryW(dll.c_str());
  // Through void*: the address is that of a HOOKPROC.
  FARPROC address = hook != nullptr ? GetProcAddress(hook, "DropHook") : nullptr;
  auto* procedure = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(address));
  void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, bytes) : nullptr;
  if (procedure == nullptr || view == nullptr || done == nullptr) {
    std::fputs("window_probe: cannot prepare the drop\n", stderr);
    return false;
  }
  std::memcpy(view, list.data(), bytes);
  HHOOK installed = SetWindowsHookExW(WH_GETMESSAGE, procedure, hook, GetWindowThreadProcessId(window, nullptr));
  PostMessageW(window, RegisterWindowMessageW(L"TarnwickTestDrop"), 0, 0);
  const bool dropped = installed != nullptr && WaitForSingleObject(done, 10000) == WAIT_OBJECT_0;
  if (installed != nullptr) UnhookWindowsHookEx(installed);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(done);
  return dropped;
}

}  // namespace

int main(int argc, char** argv) {
  bool gone = false;
  bool drop = false;
  bool close = false;
  DWORD timeout = 10000;
  long colour = -1;
  int at = 1;
  for (; at < argc && argv[at][0] == '-'; ++at) {
    if (std::strcmp(argv[at], "--gone") == 0) {
      gone = true;
    } else if (std::strcmp(argv[at], "--drop") == 0) {
      drop = true;
    } else if (std::strcmp(argv[at], "--close") == 0) {
      close = true;
    } else if (std::strcmp(argv[at], "--timeout") == 0 && at + 1 < argc) {
      timeout = static_cast<DWORD>(std::strtoul(argv[++at], nullptr, 10));
    } else if (std::strcmp(argv[at], "--colour") == 0 && at + 1 < argc) {
      colour = static_cast<long>(std::strtoul(argv[++at], nullptr, 16));
    } else {
      return Usage();
    }
  }
  if (drop ? argc - at < 3 : argc - at != 2) return Usage();

  // Lines end in "\n" alone, for the shell that reads them.
  _setmode(_fileno(stdout), _O_BINARY);
  const DWORD start = GetTickCount();
  const auto timedOut = [&] { return GetTickCount() - start > timeout; };

  // Windows are seen as the program sees them only from a thread of the same
  // desktop, which the program may not have made yet.
  const std::wstring desktopName = Wide(argv[at]);
  HDESK desktop;
  while ((desktop = OpenDesktopW(desktopName.c_str(), 0, FALSE, GENERIC_ALL)) == nullptr) {
    if (gone) return 0;
    if (timedOut()) return 1;
    Sleep(20);
  }
  if (!SetThreadDesktop(desktop)) {
    std::fprintf(stderr, "window_probe: cannot join the desktop %s\n", argv[at]);
    return 2;
  }
  const std::wstring title = Wide(argv[at + 1]);
  for (;;) {
    const HWND window = FindTopLevel(title);
    if (gone && window == nullptr) return 0;
    if (drop && window != nullptr) return Drop(window, argv + at + 2, argc - at - 2) ? 0 : 1;
    if (close && window != nullptr) return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    if (!gone && window != nullptr) {
      EnumChildWindows(window, PrintChild, 0);
      if (colour >= 0) std::printf("colour\t%ld\n", CountColour(window, static_cast<unsigned long>(colour)));
      return 0;
    }
    if (timedOut()) return 1;
    Sleep(20);
  }
}
