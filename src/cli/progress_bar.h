// The command line's progress bar: one line on standard error, redrawn in
// place, that says how far the file is and where the batch stands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bar's line, with room to spare on a terminal of 80 columns.
inline constexpr std::size_t kBarColumns = 79;

// "[################                        ]  40%  3 of 12: run3.bin"
// (`place` as BatchPlaceText gives it); a long name loses its start, by
// whole characters, after "...", so the line fits kBarColumns.
std::string ProgressBarText(int percent, std::string_view place);

// The columns UTF-8 `text` takes: one per character.
std::size_t Utf8Columns(std::string_view text);
