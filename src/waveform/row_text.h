// The text of one chunk of rows: a buffer reserved once per file, grown only
// when a row might not fit (a huge time printed in fixed point).
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

class RowText {
 public:
  void Reserve(std::size_t bytes) {
    if (bytes > capacity_) Reallocate(bytes);
  }
  void Clear() { size_ = 0; }

  // A place for up to `bytes` more characters; Commit takes the end of what was put there.
  char* Room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) Reallocate(2 * capacity_ > size_ + bytes ? 2 * capacity_ : size_ + bytes);
    return data_.get() + size_;
  }
  void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

  const char* Data() const { return data_.get(); }
  std::size_t Size() const { return size_; }

 private:
  void Reallocate(std::size_t capacity) {
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
