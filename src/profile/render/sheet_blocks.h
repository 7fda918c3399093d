#pragma once
// The blocks of Block-Attrib output: the sheet frame with the band's quantities and the table
// blocks of a pipe and its manholes.

#include <string>
#include <utility>
#include <vector>

#include "profile/render/sheet_pass.h"

namespace duvra::profile::render {

// The sheet-frame attributes of a band's diameter sums: (tag, value) for DIA1..3, MH1..3 and
// LEN1..3 that a diameter reaches (the fourth to sixth diameters are appended with " |").
std::vector<std::pair<std::string, std::string>> SheetFrameQuantities(const SheetPass& pass);

// The attributes of the pipe table block "text2" and of the manhole table blocks "TEXT1" (the
// downstream manhole of the drawn line, or its upstream manhole) in the order written.
using Attributes = std::vector<std::pair<std::string, std::string>>;
Attributes PipeBlockAttributes(const SheetPass& pass, std::int32_t line);
Attributes DownstreamManholeAttributes(const SheetPass& pass, std::int32_t line);
Attributes UpstreamManholeAttributes(const SheetPass& pass, std::int32_t line);
// The manhole table block "TEXT1" at station x; false when Esc ended the pass (the block keeps
// the definition's defaults).
bool DrawManholeBlock(SheetPass& pass, double x, Attributes attributes);

}  // namespace duvra::profile::render
