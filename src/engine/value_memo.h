#pragma once

// The last values of a pure function of one double, found again by the argument's bits. The
// line designs size the same pipe over and over with a handful of diameters, populations and
// flows: a power met before costs a comparison instead of a new evaluation, and gives the very
// same bits.

#include <array>
#include <cstdint>
#include <cstring>

namespace duvra::engine {

template <int Slots>
class ValueMemo {
  static_assert(Slots > 0);

 public:
  template <typename Function>
  double Get(double x, Function function) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    Slot& slot = slots_[static_cast<size_t>((bits ^ (bits >> 29) ^ (bits >> 47)) % Slots)];
    if (!slot.used || slot.bits != bits) slot = {bits, function(x), true};
    return slot.value;
  }

 private:
  struct Slot {
    uint64_t bits = 0;
    double value = 0.0;
    bool used = false;
  };
  std::array<Slot, Slots> slots_{};
};

}  // namespace duvra::engine
