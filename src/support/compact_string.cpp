#include "support/compact_string.h"

#include <limits>
#include <stdexcept>

namespace duvra::support {

// Clear frees nothing, so this must not be called while a heap block is held.
void CompactString::Store(std::string_view text) {
  Clear();
  if (text.size() <= kInPlace) {
    if (!text.empty()) std::memcpy(bytes_ + 1, text.data(), text.size());
    // "2.35" has 4 bytes, so the first byte is 4 * 2 + 1 = 9, and 9 >> 1 gives 4 back.
    bytes_[0] = static_cast<unsigned char>(text.size() << 1 | kInPlaceBit);
    return;
  }
  if (text.size() > std::numeric_limits<std::uint32_t>::max() - kSizeBytes)
    throw std::length_error("text longer than 4 GiB");
  // Whole 32-bit words, so that the block is aligned to 4 bytes.
  auto* words = new std::uint32_t[(kSizeBytes + text.size() + 3) / 4];
  char* block = reinterpret_cast<char*>(words);
  const auto size = static_cast<std::uint32_t>(text.size());
  std::memcpy(block, &size, sizeof size);
  std::memcpy(block + kSizeBytes, text.data(), text.size());
  std::memcpy(bytes_, &block, sizeof block);
}

void CompactString::Release() noexcept {
  // Leaves the old pointer in bytes_, so the caller must overwrite it or be ending the object's
  // life.
  if (OnHeap()) delete[] reinterpret_cast<std::uint32_t*>(HeapBlock());
}

}  // namespace duvra::support
