#pragma once
// The write-back of the design into the drawing (the designer's "SetDWG", and closing the
// designer with Yes): the designed values into the "SEWER" record, and the kept as-built levels
// into the "asbilt" record, of every line whose drawing line still lies where its record says.
// Lines moved, redrawn or reversed since the network was loaded keep their own data.
//
// Everything is checked before anything is written (the drawing, the loaded lines' entities, the
// records of the lines to write); then the records are written in one undo group, so that a
// failure shows one message and leaves the drawing as it was. Esc is not polled.

#include "acad/acad_context.h"
#include "command/outcome.h"

namespace duvra::profile::output {

// The status text of the write-back.
inline constexpr const char* kWriteBackStatus = "Set SEWER data";

// Shows "Set SEWER data" and the progress per line (the whole-number percentage of lines done),
// which stay when it ends. With no lines loaded it writes nothing.
command::Outcome WriteDesignToSewerRecords(acad::AcadContext& context);

}  // namespace duvra::profile::output
