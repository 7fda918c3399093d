/*
 * Turns the rows of the diameter table into circles that carry the row as extended data.
 * WriteDiameterTable is the guarded way in: it rejects a bad table before the drawing is touched,
 * then runs WriteDiameterCircles inside a transaction and commits once that has returned. A
 * standard exception on the way becomes one message and the answer false.
 */
#include "acad/diameter_circles.h"

#include <cmath>
#include <exception>
#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/records.h"
#include "cad/block.h"
#include "cad/entity.h"
#include "cad/transaction.h"

namespace duvra::acad {

namespace {

constexpr std::string_view kLeftAsItWas =
    "\nThe diameter circles in the drawing were left as they were.";

bool Finite(const model::DiameterRow& row) {
  for (float value :
       {row.diameter, row.minSlope, row.maxVelocity, row.maxHD, row.manningN, row.pipePrice,
        row.pipeConsCost, row.mhConsCost, row.baseDepth, row.costFactor}) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

}  // namespace

std::string DiameterTableProblem(const model::NetworkTables& network) {
  const int count = network.diameterCount;
  // The count is checked before any row because it bounds the loop below, which indexes the table
  // directly.
  if (count < 0 || count > model::NetworkTables::kMaxDiameterCount) {
    return "The diameter table has " + std::to_string(count) + " rows; at most " +
           std::to_string(model::NetworkTables::kMaxDiameterCount) + " can be stored.";
  }
  for (int i = 1; i <= count; ++i) {
    if (!Finite(network.diameterTable[static_cast<std::size_t>(i)])) {
      return "Row " + std::to_string(i) +
             " of the diameter table holds a value that is not a number.";
    }
  }
  return {};
}

void WriteDiameterCircles(cad::Document& document, const cad::Point3& centre,
                          const model::NetworkTables& network) {
  cad::SelectionSet& old = AddSelectionSet(document, "TEST3");
  old.SelectAll(TypeOnLayer("CIRCLE", names::kProjectLayer));
  // The copy fixes the list of old circles before new ones are added to the same layer, so the
  // erasing loop cannot reach the new ones.
  const std::vector<cad::Entity*> oldCircles(old.begin(), old.end());

  document.Layers().Add(names::kProjectLayer);
  cad::Block& model = document.ModelSpace();
  for (int i = 1; i <= network.diameterCount; ++i) {
    const model::DiameterRow& row = network.diameterTable[static_cast<std::size_t>(i)];
    // Written as a negated test so that a diameter that is not a number is skipped as well; this
    // function makes no check of its own.
    if (!(row.diameter > 0.0f)) continue;
    // A diameter of 200 gives a radius of 10.
    const float radius = row.diameter / 20.0f;
    cad::Circle& circle = model.AddCircle(centre, radius);
    circle.SetXData(DiameterRecord(row));
    circle.SetLayer(names::kProjectLayer);
  }
  for (cad::Entity* circle : oldCircles) {
    if (!circle->IsErased()) circle->Erase();
  }
}

bool WriteDiameterTable(const DrawingSession& session, const model::NetworkTables& network,
                        command::Feedback& feedback) {
  const std::string problem = DiameterTableProblem(network);
  if (!problem.empty()) {
    feedback.ShowMessage(problem + std::string(kLeftAsItWas));
    return false;
  }
  try {
    // Raised inside the try block so that a missing or closed drawing is reported the same way as
    // a failure while writing.
    if (session.acadDoc == nullptr || session.acadDoc->IsClosed()) {
      cad::Raise(cad::ErrorKind::NoDocument, "Not found document");
    }
    cad::Document& document = *session.acadDoc;
    cad::Transaction undoGroup(document);
    WriteDiameterCircles(document, session.projectPoint, network);
    undoGroup.Commit();
    return true;
  } catch (const std::exception& failure) {
    feedback.ShowMessage(FailureText(failure) + std::string(kLeftAsItWas));
    return false;
  }
}

}  // namespace duvra::acad
