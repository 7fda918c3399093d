/*
 * Carries out the steps the plan tools share: zooming to the extents, marking a line that lacks
 * its records, and turning the sewer selection into a plain list of lines.
 */
#include "plantools/plantools_common.h"

#include "acad/drawing_helpers.h"
#include "cad/document.h"

namespace duvra::plantools {

void ZoomToExtents(acad::AcadContext& context) {
  if (context.session.acadApp != nullptr) {
    context.session.acadApp->ZoomExtents();
  } else {
    context.session.acadDoc->ZoomExtents();
  }
}

void MarkLineWithoutRecords(acad::AcadContext& context, const cad::Line& line) {
  context.feedback.MarkErrorAt(line.StartPoint(), command::marks::kEditError);
}

std::optional<std::vector<cad::Line*>> SewerLines(acad::AcadContext& context,
                                                  std::string_view sewerLayer) {
  cad::SelectionSet* set = acad::SelectSewerLines(context.session, context.feedback, sewerLayer);
  // A failed selection gives nullopt, whereas one without usable lines gives an empty list, which
  // callers run through normally.
  if (set == nullptr) return std::nullopt;
  std::vector<cad::Line*> lines;
  lines.reserve(set->Count());
  for (cad::Entity* entity : *set) {
    // The type test is what makes the cast to cad::Line valid.
    if (!entity->IsErased() && entity->Type() == cad::EntityType::Line) {
      lines.push_back(static_cast<cad::Line*>(entity));
    }
  }
  return lines;
}

}  // namespace duvra::plantools
