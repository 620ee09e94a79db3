/*
 * Appends C strings to storage of fixed size and cuts what does not fit. A cut append fills the
 * buffer to its capacity, and appends after it store nothing, so `used` keeps showing the overflow
 * until a reset and one test per chunk is enough.
 */
#include "loggers/text_buffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "base/diagnostics.h"
#include "platform/platform.h"

TextBuffer& TextBufferCreate(TextBuffer& b, std::uint32_t capacity) {
  // Cleared first, so an allocation that throws leaves the same null pointer that the lines below
  // turn into capacity 0.
  b.data = nullptr;
  try {
    b.data = static_cast<char*>(platform::AllocateBuffer(capacity));
  } catch (const std::bad_alloc&) {
  }
  b.capacity = b.data == nullptr ? 0 : capacity;
  if (b.data == nullptr) Diagnostic("Buf lib: Malloc failed.\r\n");
  b.length = 0;
  b.used = 0;
  b.owned = true;
  return b;
}

void TextBufferFree(TextBuffer& b) {
  if (b.owned && b.data != nullptr) platform::FreeBuffer(b.data, b.capacity);
  b.data = nullptr;
}

namespace {

// Copies up to `limit` characters of `s`, stopping at its terminator and at
// the capacity; never reads `s` beyond what it copies plus that terminator.
int AppendAtMost(TextBuffer& b, const char* s, std::size_t limit) {
  if (b.data == nullptr || s == nullptr) return -1;
  const std::size_t room = b.capacity - b.length;
  const std::size_t scan = limit < room ? limit : room;
  const void* terminator = std::memchr(s, '\0', scan);
  const std::size_t count =
      terminator == nullptr ? scan : static_cast<std::size_t>(static_cast<const char*>(terminator) - s);
  std::memcpy(b.data + b.length, s, count);
  b.length += static_cast<std::uint32_t>(count);
  int result = static_cast<int>(count);
  // The terminator counts in the result but not in `length`: "abc" with limit 4 returns 4, with
  // limit 3 it returns 3 and stores none.
  if (b.length < b.capacity && count < limit) {
    b.data[b.length] = '\0';
    ++result;
  }
  b.used = b.length + 1;
  return result;
}

}  // namespace

int TextBufferAppend(TextBuffer& b, const char* s) {
  return AppendAtMost(b, s, std::numeric_limits<std::size_t>::max());
}

int TextBufferAppendN(TextBuffer& b, const char* s, std::uint32_t n) { return AppendAtMost(b, s, n); }
