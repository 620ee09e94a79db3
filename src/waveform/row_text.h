// The text of one chunk of rows: a buffer reserved once, grown only when a
// row might not fit (a huge time printed in fixed point); or a fixed span of
// such a buffer, into which one part of a chunk is formatted.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/platform.h"

class RowText {
 public:
  RowText() = default;
  // The span [data, data + capacity), which does not grow: a row that would
  // not fit marks the text overflowed, and it and the rows after it go to a
  // scratch area.
  RowText(char* data, std::size_t capacity) : data_(data), capacity_(capacity), owned_(false) {}
  RowText(const RowText&) = delete;
  RowText& operator=(const RowText&) = delete;
  ~RowText() { Release(); }

  void Reserve(std::size_t bytes) {
    if (bytes > capacity_) Reallocate(bytes);
  }
  void Clear() { size_ = 0; }
  // The text is `size` characters already put at Data().
  void SetSize(std::size_t size) { size_ = size; }

  // A place for up to `bytes` more characters; Commit takes the end of what was put there.
  char* Room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) MakeRoom(bytes);
    return data_ + size_;
  }
  void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data_); }

  char* Data() { return data_; }
  const char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  bool Overflowed() const { return overflowed_; }

 private:
  void MakeRoom(std::size_t bytes) {
    if (owned_) {
      Reallocate(2 * capacity_ > size_ + bytes ? 2 * capacity_ : size_ + bytes);
      return;
    }
    if (!overflowed_ || capacity_ < bytes) {
      scratch_ = std::make_unique_for_overwrite<char[]>(bytes);
      data_ = scratch_.get();
      capacity_ = bytes;
      overflowed_ = true;
    }
    size_ = 0;
  }
  void Reallocate(std::size_t capacity) {
    auto* data = static_cast<char*>(platform::AllocateBuffer(capacity));
    if (size_ != 0) std::memcpy(data, data_, size_);
    Release();
    data_ = data;
    capacity_ = capacity;
  }
  void Release() {
    if (owned_ && data_ != nullptr) platform::FreeBuffer(data_, capacity_);
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool owned_ = true;
  bool overflowed_ = false;
  std::unique_ptr<char[]> scratch_;
};
