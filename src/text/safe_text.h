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

// `text` for a terminal: the control characters (0x00 to 0x1F, 0x7F, and
// the C1 controls U+0080 to U+009F written as UTF-8) shown as "\xNN", so
// that a name cannot move the cursor, retitle or clear the terminal. Other
// bytes, valid UTF-8 or not, pass as they are.
std::string TerminalText(std::string_view text);

}  // namespace safetext
