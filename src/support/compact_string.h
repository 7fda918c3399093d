#pragma once
// A text kept in 16 bytes: up to 15 bytes in place, a longer one on the heap. Drawings hold
// millions of short texts ("2.35", "MH-12"), for which a std::string takes twice the room.
// The bytes are kept verbatim (blanks and NULs included).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace duvra::support {

class CompactString {
 public:
  static constexpr std::size_t kInPlace = 15;  // the longest text kept without the heap

  CompactString() noexcept { Clear(); }
  explicit CompactString(std::string_view text) { Store(text); }
  CompactString(const CompactString& other) { Store(other.View()); }
  CompactString(CompactString&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.Clear();
  }
  CompactString& operator=(const CompactString& other) { return *this = other.View(); }
  CompactString& operator=(CompactString&& other) noexcept {
    if (this != &other) {
      Release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.Clear();
    }
    return *this;
  }
  // The text may be a part of this one's own.
  CompactString& operator=(std::string_view text) {
    CompactString copy(text);
    return *this = std::move(copy);
  }
  ~CompactString() { Release(); }

  std::string_view View() const noexcept {
    if (OnHeap()) return {HeapData(), HeapSize()};
    return {reinterpret_cast<const char*>(bytes_), bytes_[kTag]};
  }
  operator std::string_view() const noexcept { return View(); }  // NOLINT(google-explicit-*)
  std::size_t Size() const noexcept { return OnHeap() ? HeapSize() : bytes_[kTag]; }
  bool Empty() const noexcept { return Size() == 0; }
  // Whether the text is kept on the heap (longer than kInPlace).
  bool OnHeap() const noexcept { return bytes_[kTag] == kHeapTag; }

  friend bool operator==(const CompactString& a, const CompactString& b) noexcept {
    return a.View() == b.View();
  }
  friend bool operator==(const CompactString& a, std::string_view b) noexcept {
    return a.View() == b;
  }

 private:
  // In place: the text, then its length in the last byte. On the heap: the pointer, then the
  // 32-bit length, then the heap tag in the last byte.
  static constexpr std::size_t kTag = 15;
  static constexpr unsigned char kHeapTag = 0xFF;
  static constexpr std::size_t kSizeAt = sizeof(char*);

  void Clear() noexcept { std::memset(bytes_, 0, sizeof bytes_); }
  void Store(std::string_view text);
  void Release() noexcept;
  char* HeapData() const noexcept {
    char* data;
    std::memcpy(&data, bytes_, sizeof data);
    return data;
  }
  std::uint32_t HeapSize() const noexcept {
    std::uint32_t size;
    std::memcpy(&size, bytes_ + kSizeAt, sizeof size);
    return size;
  }

  alignas(char*) unsigned char bytes_[16];
};

static_assert(sizeof(CompactString) == 16);

}  // namespace duvra::support
