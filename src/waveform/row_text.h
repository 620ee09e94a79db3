// The text of one chunk of rows: a buffer reserved once, grown only when a
// row might not fit (a huge time printed in fixed point).
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/platform.h"

class RowText {
 public:
  RowText() = default;
  RowText(const RowText&) = delete;
  RowText& operator=(const RowText&) = delete;
  ~RowText() { Release(); }

  void Reserve(std::size_t bytes) {
    if (bytes > capacity_) Reallocate(bytes);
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
  }
  void Release() {
    if (data_ != nullptr) platform::FreeBuffer(data_, capacity_);
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
