#pragma once
// The project's Dia Select and System choices, kept in the "Title" data of the project marker
// texts (every TEXT on layer "DUVRA"), and the date of the drawing's last set.

#include <cstddef>
#include <optional>

#include "acad/criteria_fields.h"
#include "acad/drawing_session.h"
#include "model/panel_state.h"
#include "command/feedback.h"

namespace duvra::acad {

using criteria::kDiaSelectItem;
using criteria::kSystemTypeItem;
inline constexpr int kDiaSelectCount = 5;  // entries of the "Dia Select :" list

// The project marker texts in drawing order (selection set "temp").
cad::SelectionSet& SelectMarkerTexts(cad::Document& document);

struct ProjectChoices {
  int diaSelect = 0;  // 1..5, or 0 for none
  int systemType = 0;
};

// Reads the choices from the first marker text's Title data into the panel state. Nothing when
// there is no marker text; a message and nothing when the data is missing or the Dia Select is not
// one of the list's entries (the system type is then read all the same).
std::optional<ProjectChoices> ReadProjectChoices(cad::Document& document, model::PanelState& panel,
                                                 command::Feedback& feedback);

// Writes `value` into item `item` of the Title data of every marker text, keeping the item's code.
void WriteTitleItem(const DrawingSession& session, command::Feedback& feedback, std::size_t item,
                    double value);

// The date of the last set from the drawing's "Lastdate" record into the session, and logged.
void ReadLastSetDate(DrawingSession& session, command::Feedback& feedback);

}  // namespace duvra::acad
