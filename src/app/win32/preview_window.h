// The preview on Win32: a resizable window that shows a capture's figure,
// drawn by GDI+. It reads in the background (a newer view stops an older
// reader), so the dialog never waits; the mouse wheel zooms the time axis
// around the pointer, a drag pans it, "Save PNG" writes the shown picture;
// a file that cannot be read shows its code's text. The line under the
// picture says what is shown.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

// The system menu's command and its text.
inline constexpr UINT IDM_PREVIEW = 0x0E50;
inline constexpr const wchar_t* PREVIEW_MENU_TEXT = L"&Preview";

// Opens a preview of `path` (a narrow path, as the converters take it)
// owned by `owner`; the window deletes itself when closed. Null when it
// cannot be made.
HWND OpenPreviewWindow(HWND owner, const std::string& path);

// The path of the dialog's path field made whole, first line only (a batch
// gives one per line), in the converters' narrow encoding.
std::string PreviewPathOf(const std::wstring& field);
