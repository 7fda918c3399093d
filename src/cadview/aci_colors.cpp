#include "cadview/aci_colors.h"

#include <array>

namespace duvra::cadview {

namespace {

// Indices 10..249 run through 24 hues in steps of 15 degrees; within a hue, pairs of full and
// half saturation at falling brightness. 250..255 are greys.
QColor paletteColor(int index)
{
    static constexpr std::array<QRgb, 10> basic = {
        0xff000000, 0xffff0000, 0xffffff00, 0xff00ff00, 0xff00ffff,
        0xff0000ff, 0xffff00ff, 0xffffffff, 0xff808080, 0xffc0c0c0,
    };
    if (index >= 1 && index <= 9)
        return QColor::fromRgb(basic[static_cast<size_t>(index)]);
    if (index >= 250 && index <= 255) {
        static constexpr std::array<int, 6> greys = {51, 91, 132, 173, 214, 255};
        const int g = greys[static_cast<size_t>(index - 250)];
        return QColor(g, g, g);
    }
    static constexpr std::array<double, 5> brightness = {1.0, 0.8, 0.6, 0.5, 0.3};
    const int hue = (index / 10 - 1) * 15;
    const int step = index % 10;
    const double value = brightness[static_cast<size_t>(step / 2)];
    const double saturation = step % 2 == 0 ? 1.0 : 0.5;
    return QColor::fromHsvF(hue / 360.0, saturation, value);
}

}  // namespace

QColor backgroundColor() { return QColor(33, 40, 48); }

QColor aciColor(int index)
{
    // Built once: the palette is constant, and colour lookups happen per entity per frame.
    static const std::array<QColor, 256> table = [] {
        std::array<QColor, 256> colors;
        colors[0] = paletteColor(7);
        for (int i = 1; i < 256; ++i)
            colors[static_cast<size_t>(i)] = paletteColor(i);
        return colors;
    }();
    if (index < 1 || index > 255)
        return table[7];
    return table[static_cast<size_t>(index)];
}

}  // namespace duvra::cadview
