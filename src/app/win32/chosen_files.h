// The files the file-open dialog gives when it may give several. Kernel
// functions only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace win {

// The full paths in the file-open dialog's answer `buffer` of `size`
// characters: one full path alone, or a folder followed by the names chosen
// in it; each ends in a NUL and the list ends in a second one. A list that
// is not closed within `size` is read up to there.
std::vector<std::wstring> SplitChosenFiles(const wchar_t* buffer, std::size_t size);

}  // namespace win
