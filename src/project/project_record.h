#pragma once
// The project record in the drawing: writing it from the criteria (the marker text and its six
// applications) and the Project command's reading of it.

#include <cstdint>
#include <optional>

#include "acad/acad_context.h"

namespace duvra::project {

// Replaces the project marker and its record by a new one at the project point, written from the
// current criteria. loadFactor 0 or less becomes 1 first. The records are built and checked before
// the drawing changes; the new marker is written before the old texts of layer "DUVRA" are
// erased, in one undo group, so a failure leaves the drawing as it was. A failure shows its
// description and returns false.
bool SetAcad(acad::AcadContext& context);

// The Project command's reading, after the panel has moved its step guide: zooms to the extents,
// clears the diameter of row 0 of the diameter table, and reads the first TEXT of layer "DUVRA"
// into the criteria. A marker without some of the applications gives the others; a record that
// cannot be read changes no criterion.
struct ProjectReadResult {
  bool showForm = false;                  // the reading ended so that the form is to be shown
  std::optional<std::int32_t> diaSelect;  // Title item 10, to select in "Dia Select :"
};
ProjectReadResult ReadProjectCriteria(acad::AcadContext& context);

}  // namespace duvra::project
