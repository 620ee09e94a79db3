// The text of a run of rows: a buffer reserved once, grown only when a row
// might not fit (a huge time printed in fixed point). It may start in a span
// of a larger buffer that it does not own, and move to memory of its own the
// first time it must grow. Each text has a cache line of its own: texts
// filled by different threads at once would otherwise slow each other down
// at every row.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/platform.h"

class alignas(64) RowText {
 public:
  RowText() = default;
  RowText(const RowText&) = delete;
  RowText& operator=(const RowText&) = delete;
  ~RowText() { Release(); }

  // Starts over in [data, data + capacity), owned by the caller.
  void Borrow(char* data, std::size_t capacity) {
    Release();
    data_ = data;
    capacity_ = capacity;
    size_ = 0;
    owned_ = false;
  }
  void Clear() { size_ = 0; }

  // A place for up to `bytes` more characters; Commit takes the end of what was put there.
  char* Room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) Reallocate(2 * capacity_ > size_ + bytes ? 2 * capacity_ : size_ + bytes);
    return data_ + size_;
  }
  void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data_); }

  const char* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  void Reallocate(std::size_t capacity) {
    auto* data = static_cast<char*>(platform::AllocateBuffer(capacity));
    if (size_ != 0) std::memcpy(data, data_, size_);
    Release();
    data_ = data;
    capacity_ = capacity;
    owned_ = true;
  }
  void Release() {
    if (owned_ && data_ != nullptr) platform::FreeBuffer(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
    owned_ = false;
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool owned_ = false;
};
