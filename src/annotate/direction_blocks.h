#pragma once
// Direct: a flow arrow "swd" at the midpoint of every sewer line, turned along the line and
// coloured by the class of its design velocity, and a manhole mark "MHB" at every line start
// coloured by the class of its depth, both on layer "direct". Every "swd" and "MHB" insertion
// of the drawing is erased first (the count is logged).
//
// The lines are taken from the sewer layer and "EDIT"; each is matched to its loaded record
// through the loaded lines' entities, or through its line number (MAA item 1) when the record's
// own entity is gone. Lines without a record are skipped and counted.

#include <string>

#include "acad/acad_context.h"
#include "command/outcome.h"

namespace duvra::annotate {

// Colour of the arrow for a design velocity (m/s); 0 when the class sets none (v <= 0).
int VelocityColour(float velocity);
// Colour of the manhole mark for a depth (m); 0 when the class sets none (h <= 0).
int ManholeDepthColour(float depth);

// Needs a network loaded from the attached drawing (solved for coloured arrows); says what is
// missing before it erases anything. Esc is tested after each selected line: the command then ends
// Cancelled with the blocks drawn so far.
command::Outcome SetDirectionBlocks(acad::AcadContext& context, const std::string& sewerLayer);

// "swd" (three lines closing an arrow) and "MHB" (a circle of radius 0.5), each only when the
// document does not define it.
void DefineDirectionBlocks(cad::Document& document);

}  // namespace duvra::annotate
