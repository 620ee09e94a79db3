// Text that came from outside the program (file names, a capture's model
// and trace names, a log's units) is bytes in no known encoding. These make
// it safe where it is shown.
#pragma once

#include <string>
#include <string_view>

namespace safetext {

// Whether `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// `text` as well-formed UTF-8: each maximal run of bytes that cannot begin
// or continue a character becomes U+FFFD, as Python's "replace" and the
// browsers do ("a\xFFb" gives "a\uFFFDb"; "\xE2\x82" one U+FFFD). What the
// JSON, the pictures and Python show of such text.
std::string ValidUtf8(std::string_view text);

// The control characters: C0 (0x00 to 0x1F), DEL (0x7F) and C1 (U+0080 to
// U+009F, written as UTF-8: C2 80 to C2 9F).
enum class Controls { All, DeleteAndC1 };

// `text` with each control character of `which` as `mark` and its two
// lower-case hexadecimal digits ("\x1b", "\u009b"); every other byte,
// valid UTF-8 or not, passes as it is.
std::string EscapeControls(std::string_view text, Controls which, std::string_view mark);

// `text` for a terminal: every control character as "\xNN", so that a name
// cannot move the cursor, retitle or clear the terminal.
std::string TerminalText(std::string_view text);

}  // namespace safetext
