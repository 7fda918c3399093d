#include "cadview/aci_colors.h"

#include <array>

#include "support/geometry.h"

namespace duvra::cadview {

QColor BackgroundColor() { return QColor(33, 40, 48); }

QColor AciColor(int index) {
  // Built once: the palette is constant, and colour lookups happen per entity per frame.
  static const std::array<QColor, 256> table = [] {
    std::array<QColor, 256> colors;
    for (int i = 0; i < 256; ++i) {
      const std::uint32_t rgb = support::AciToRgb(i == 0 ? 7 : i);
      colors[static_cast<size_t>(i)] = QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff);
    }
    return colors;
  }();
  if (index < 1 || index > 255) return table[7];
  return table[static_cast<size_t>(index)];
}

}  // namespace duvra::cadview
