#pragma once
// Colour index (ACI) to screen colour, for a dark drawing background: the program's one palette
// (support::AciToRgb), with colour 7 for what has no colour of its own.

#include <QColor>

namespace duvra::cadview {

// The window's background.
QColor BackgroundColor();
// 1..255; anything else (ByBlock, ByLayer unresolved, out of range) shows as colour 7.
// Colour 7 is white on the dark background.
QColor AciColor(int index);

}  // namespace duvra::cadview
