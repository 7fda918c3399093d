#pragma once
// A text kept in 8 bytes: up to 7 bytes in place, a longer one on the heap behind one pointer.
// Drawings hold millions of short texts ("2.35", "MH-12", "1:250"), for which a std::string takes
// four times the room. The bytes are kept verbatim (blanks and NULs included).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace duvra::support {

class CompactString {
 public:
  static constexpr std::size_t kInPlace = 7;  // the longest text kept without the heap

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
    if (OnHeap()) return {HeapBlock() + kSizeBytes, HeapSize()};
    return {reinterpret_cast<const char*>(bytes_ + 1), static_cast<std::size_t>(bytes_[0] >> 1)};
  }
  operator std::string_view() const noexcept { return View(); }  // NOLINT(google-explicit-*)
  std::size_t Size() const noexcept { return OnHeap() ? HeapSize() : bytes_[0] >> 1; }
  bool Empty() const noexcept { return Size() == 0; }
  // Whether the text is kept on the heap (longer than kInPlace).
  bool OnHeap() const noexcept { return (bytes_[0] & kInPlaceBit) == 0; }

  friend bool operator==(const CompactString& a, const CompactString& b) noexcept {
    return a.View() == b.View();
  }
  friend bool operator==(const CompactString& a, std::string_view b) noexcept {
    return a.View() == b;
  }

 private:
  // In place: the length times two plus one in the first byte, then the text. On the heap: the
  // pointer to a block of the 32-bit length and then the text; the block is aligned to 4 bytes,
  // so the pointer's lowest bit, in the first byte, is 0.
  static constexpr unsigned char kInPlaceBit = 1;
  static constexpr std::size_t kSizeBytes = sizeof(std::uint32_t);

  void Clear() noexcept {
    std::memset(bytes_, 0, sizeof bytes_);
    bytes_[0] = kInPlaceBit;
  }
  void Store(std::string_view text);
  void Release() noexcept;
  char* HeapBlock() const noexcept {
    char* block;
    std::memcpy(&block, bytes_, sizeof block);
    return block;
  }
  std::uint32_t HeapSize() const noexcept {
    std::uint32_t size;
    std::memcpy(&size, HeapBlock(), sizeof size);
    return size;
  }

  alignas(char*) unsigned char bytes_[8];
};

static_assert(sizeof(CompactString) == 8 && sizeof(char*) <= 8);
// The in-place mark shares the first byte with the pointer's lowest bit only on little-endian
// machines.
static_assert(std::endian::native == std::endian::little);

}  // namespace duvra::support
