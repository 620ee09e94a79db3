/*
 * Checks and repairs UTF-8, and spells out control characters for display. IsValidUtf8 and
 * ValidUtf8 walk the text with CharacterAt, which either measures a well-formed character or tells
 * how many bytes to replace, so both agree on what is well formed. EscapeControls scans bytes
 * without that decoder, so ill-formed text can go through it unrepaired.
 */
#include "text/safe_text.h"

#include <cstdint>

#include "text/number_text.h"

namespace safetext {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed character at `at`, or 0 when none starts
// there; `bad` is then how many bytes the maximal ill-formed part holds.
std::size_t CharacterAt(std::string_view text, std::size_t at, std::size_t& bad) {
  // The casts to unsigned matter: with a signed char, bytes from 0x80 up would compare as
  // negative.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  bad = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) return 0;
    const std::uint8_t next = byte(at + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    // Counts the bytes accepted so far. E2 82 at the end of the text leaves 2, one replacement for
    // both; ED A0 80 fails at A0 and leaves 1.
    bad = i + 1;
  }
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  std::size_t bad = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharacterAt(text, at, bad);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string ValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  std::size_t bad = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharacterAt(text, at, bad);
    if (length == 0) {
      valid += kReplacement;
      // `bad` is at least 1, so the loop always advances.
      at += bad;
    } else {
      valid.append(text.substr(at, length));
      at += length;
    }
  }
  return valid;
}

std::string EscapeControls(std::string_view text, Controls which, std::string_view mark) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    const bool c0 = byte < 0x20 && which == Controls::All;
    // A C2 that ends the text fails the size test and is copied as it is.
    const bool c1 = byte == 0xC2 && at + 1 < text.size() && static_cast<std::uint8_t>(text[at + 1]) <= 0x9F &&
                    static_cast<std::uint8_t>(text[at + 1]) >= 0x80;
    if (!c0 && byte != 0x7F && !c1) {
      shown += text[at];
      continue;
    }
    shown += mark;
    // U+0080 to U+009F have their code point as second byte, so C2 9B prints "9b"; ++at consumes
    // that byte.
    numtext::AppendHex(shown, c1 ? static_cast<std::uint8_t>(text[++at]) : byte, 2);
  }
  return shown;
}

std::string TerminalText(std::string_view text) { return EscapeControls(text, Controls::All, "\\x"); }

}  // namespace safetext
