#pragma once
// SetDataBlock: a pipe block "SW-Out" at the midpoint of every sewer line, a manhole block at
// every line start and, at an outfall, one more at the line's end, each with a leader from the
// line end, all on layer "OUT-TEXT" and turned along the line; attributes filled by tag. Every
// line and block on "OUT-TEXT" is erased first (the count is logged). Missing block definitions
// are made, each only when missing.

#include <string>
#include <string_view>

#include "acad/acad_context.h"
#include "command/outcome.h"
#include "engine/engine_state.h"
#include "model/network.h"

namespace duvra::annotate {

// The pipe block's text for a tag (trimmed, upper-cased); false for a tag it does not fill.
// `sheetNo` is the number of the line's profile sheet.
bool PipeTagText(std::string_view tag, const model::SewerLine& line,
                 const engine::LineResult& result, std::int32_t sheetNo, std::string& text);
// The manhole block's text for a tag, at the line's start or, for an outfall, at its end.
enum class LineEnd { Start, End };
bool ManholeTagText(std::string_view tag, const model::SewerLine& line, LineEnd end,
                    std::string& text);

// Needs a solved network loaded from the attached drawing; says what is missing before it
// erases anything. Esc is tested after each block.
command::Outcome SetDataBlocks(acad::AcadContext& context);

// "SW-Out" and "MH-OUT", each only when the document does not define it.
void DefineDataBlocks(cad::Document& document);

}  // namespace duvra::annotate
