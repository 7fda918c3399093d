#pragma once
// The diameter table as the drawing keeps it: one CIRCLE on layer "DUVRA" per row, centred on the
// project point with radius diameter / 20, carrying the row as its "Diameter" record. Writing it
// replaces the circles the drawing held: the table is checked first, the new circles are written,
// and only then are the old ones erased, in one undo group, so a failure leaves the old table.

#include <string>

#include "acad/drawing_session.h"
#include "cad/document.h"
#include "model/network.h"
#include "command/feedback.h"

namespace duvra::acad {

// Why the diameter table cannot be written (more than 20 rows, a value that is not a finite
// number); empty when it can.
std::string DiameterTableProblem(const model::NetworkTables& network);

// Writes one circle per row 1..diameterCount whose diameter is above 0, then erases the circles
// of layer "DUVRA" that were there before. No check and no undo group of its own: failures pass
// to the caller, which holds the undo group.
void WriteDiameterCircles(cad::Document& document, const cad::Point3& centre,
                          const model::NetworkTables& network);

// The grid's and Set Data's writer of the diameter table into the attached drawing. A table that
// cannot be written, or a failure while writing, shows one message and leaves the drawing as it
// was; the answer is then false. Inside an undo group the caller opened, the caller's group
// decides what stays.
bool WriteDiameterTable(const DrawingSession& session, const model::NetworkTables& network,
                        command::Feedback& feedback);

}  // namespace duvra::acad
