/*
 * Builds the one-line text of a progress bar, measured in characters and not in bytes, so that
 * names beyond ASCII are cut to the right width.
 */
#include "cli/progress_bar.h"

#include <algorithm>

#include "text/number_text.h"

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t Utf8Columns(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

std::string ProgressBarText(int percent, std::string_view place) {
  constexpr int kWidth = 40;
  // Division rounds down: 99 percent gives 39 of 40 marks, and only 100 fills the bar. The
  // clamping keeps both append counts below from going negative.
  const int filled = percent < 0 ? 0 : (percent > 100 ? kWidth : percent * kWidth / 100);
  std::string bar = "[";
  bar.append(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), ' ');
  bar += "] ";
  numtext::AppendInt(bar, percent, 3);
  bar += "%  ";
  std::string_view rest = place;
  const std::size_t room = kBarColumns - Utf8Columns(bar);
  if (Utf8Columns(rest) > room) {
    // The text up to the first ": " is kept. The bar takes 49 columns and leaves 30; "3 of 12: "
    // (9) and the dots (3) leave 18 for the end of the name.
    const std::size_t colon = rest.find(": ");
    const std::size_t head = colon == std::string_view::npos ? 0 : colon + 2;
    bar += rest.substr(0, head);
    bar += "...";
    rest.remove_prefix(head);
    const std::size_t keep = room > head + 3 ? room - head - 3 : 0;
    while (!rest.empty() && Utf8Columns(rest) > keep) {
      rest.remove_prefix(1);
      while (!rest.empty() && IsContinuationByte(rest.front())) rest.remove_prefix(1);
    }
  }
  bar += rest;
  return bar;
}

