#pragma once
// Set Data: the solved design onto the plan in model space. For every line the depth, lateral,
// diameter, slope, length, manhole and coordinate texts; an "IN-OUT" block at every outfall; the
// designed values into the "SEWER" record of every line entity that still lies where its record
// says; and the project store (diameter circles and criteria marker) written anew.
//
// The annotation of an earlier run is erased first (its count is logged). The project store is
// replaced in one undo group, new entities first, old ones erased last, before any annotation is
// written: when it cannot be written the old store stays, one message says why, and the command
// stops. As-built records are not touched.

#include "acad/acad_context.h"
#include "cad/document.h"
#include "command/outcome.h"

namespace duvra::annotate {

// Checks first that a drawing is attached and the network loaded from it is solved, with every
// line's entity and "SEWER" record present, and says what is missing before it changes anything.
// Esc is tested after each line, at an outfall once its block is inserted (before its attributes
// are filled): the command then ends Cancelled with everything written so far.
command::Outcome SetDataToPlan(acad::AcadContext& context);

// The outfall block "IN-OUT": a circle of radius 0.5, seven attributes and a line. Adds it only
// when the document does not define it.
void DefineInOutBlock(cad::Document& document);

}  // namespace duvra::annotate
