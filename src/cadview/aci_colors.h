#pragma once
// Colour index (ACI) to screen colour, for a dark drawing background.

#include <QColor>

namespace duvra::cadview {

// The window's background.
QColor backgroundColor();
// 1..255; anything else (ByBlock, ByLayer unresolved, out of range) shows as colour 7.
// Colour 7 is white on the dark background.
QColor aciColor(int index);

}  // namespace duvra::cadview
