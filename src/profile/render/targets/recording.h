#pragma once
// A target that keeps every primitive it receives, in order, with its mode, place and values.
// Tests read it; put it in place of any medium.

#include <variant>
#include <vector>

#include "profile/render/plot_target.h"

namespace duvra::profile::render {

using RecordedPrimitive = std::variant<LinePrimitive, TextPrimitive, SolidPrimitive, BlockPrimitive,
                                       ViewBoxPrimitive, PlanReferencePrimitive, ViewportPrimitive>;

class Recording final : public PlotTarget {
 public:
  void Line(const LinePrimitive& p) override { items.emplace_back(p); }
  void Text(const TextPrimitive& p) override { items.emplace_back(p); }
  void Solid(const SolidPrimitive& p) override { items.emplace_back(p); }
  void Block(const BlockPrimitive& p) override { items.emplace_back(p); }
  void ViewBox(const ViewBoxPrimitive& p) override { items.emplace_back(p); }
  void PlanReference(const PlanReferencePrimitive& p) override { items.emplace_back(p); }
  void Viewport(const ViewportPrimitive& p) override { items.emplace_back(p); }

  // The primitives of one kind, in the order received.
  template <typename T>
  std::vector<T> All() const {
    std::vector<T> out;
    for (const RecordedPrimitive& item : items) {
      if (const T* p = std::get_if<T>(&item)) out.push_back(*p);
    }
    return out;
  }

  std::vector<RecordedPrimitive> items;
};

}  // namespace duvra::profile::render
