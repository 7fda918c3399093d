#include "support/compact_string.h"

#include <limits>
#include <stdexcept>

namespace duvra::support {

void CompactString::Store(std::string_view text) {
  Clear();
  if (text.size() <= kInPlace) {
    if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
    bytes_[kTag] = static_cast<unsigned char>(text.size());
    return;
  }
  if (text.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("text longer than 4 GiB");
  char* data = new char[text.size()];
  std::memcpy(data, text.data(), text.size());
  const auto size = static_cast<std::uint32_t>(text.size());
  std::memcpy(bytes_, &data, sizeof data);
  std::memcpy(bytes_ + kSizeAt, &size, sizeof size);
  bytes_[kTag] = kHeapTag;
}

void CompactString::Release() noexcept {
  if (OnHeap()) delete[] HeapData();
}

}  // namespace duvra::support
