// The fixed-capacity byte buffer of the logger converters. It never grows: an
// append that does not fit is cut short without an error, and the writer
// detects the overflow afterwards from `used`.
#pragma once

#include <cstdint>

struct TextBuffer {
  char* data = nullptr;         // `capacity` bytes, not cleared on allocation
  std::uint32_t capacity = 0;   // 0 when the allocation failed
  std::uint32_t length = 0;     // characters stored; where the next append goes
  std::uint32_t used = 0;       // length + 1 as left by the last append; 0 after a reset
  bool owned = false;           // TextBufferFree releases `data`
};

// Allocates `capacity` bytes. On failure prints "Buf lib: Malloc failed.\r\n"
// and leaves capacity 0. length and used start at 0, owned is true.
TextBuffer& TextBufferCreate(TextBuffer& b, std::uint32_t capacity);

// Releases the storage when the buffer owns it; the other fields stay.
void TextBufferFree(TextBuffer& b);

// Appends the terminated string `s`, cut at the capacity; a terminator follows
// when there is room (the next append overwrites it). Returns the characters
// stored plus one when the terminator fitted; -1 without storage or string.
int TextBufferAppend(TextBuffer& b, const char* s);

// As TextBufferAppend, but takes at most `n` characters of `s`, so a
// fixed-width field filled to its end is never read past; the terminator is
// stored only when fewer than `n` characters were taken.
int TextBufferAppendN(TextBuffer& b, const char* s, std::uint32_t n);

// Empties the buffer for the next chunk; the storage stays.
inline void TextBufferReset(TextBuffer& b) {
  b.length = 0;
  b.used = 0;
}

// True when the last append did not fit with its terminator.
inline bool TextBufferOverflowed(const TextBuffer& b) { return b.used >= b.capacity; }

// Room for `n` more characters at the end of the text, or nullptr when fewer
// are left. A writer that fills it hands the count to TextBufferCommit; the
// result is that of TextBufferAppendN of those characters.
inline char* TextBufferRoom(TextBuffer& b, std::uint32_t n) {
  return b.data != nullptr && b.capacity - b.length >= n ? b.data + b.length : nullptr;
}

// Takes `count` characters written into the room as appended text.
inline void TextBufferCommit(TextBuffer& b, std::uint32_t count) {
  b.length += count;
  b.used = b.length + 1;
}
