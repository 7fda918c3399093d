#pragma once
// DS Block: the design data of the lines of one colour as "sw" data blocks at their midpoints,
// on layer "DS" in the line's colour, their attributes filled by tag. The "SW" blocks of that
// colour are erased first; those of other colours stay. The count of lines found is shown and
// logged.

#include <string>
#include <string_view>

#include "acad/acad_context.h"
#include "command/outcome.h"
#include "engine/engine_state.h"
#include "model/network.h"

namespace duvra::annotate {

// The text the data block shows for a tag (trimmed, upper-cased) of line `number`; false for a
// tag it does not fill.
bool DsTagText(std::string_view tag, std::int32_t number, const model::SewerLine& line,
               const engine::LineResult& result, std::string& text);

// `valueText` is the panel's "Value :" box, read as a colour index by its leading number. Needs a
// solved network loaded from the attached drawing; says what is missing before it erases
// anything. Esc is tested after each block.
command::Outcome SetDsBlocks(acad::AcadContext& context, const std::string& valueText);

}  // namespace duvra::annotate
