// UTF-8 text (the options' values, the settings file's entries) as the
// system's wide text, and back. Kernel functions only.
#pragma once

#include <string>
#include <string_view>

namespace win {

std::wstring FromUtf8(std::string_view text);
std::string ToUtf8(const std::wstring& text);

}  // namespace win
