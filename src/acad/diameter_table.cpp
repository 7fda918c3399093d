/*
 * Reads the diameter table back from the circles in two steps: the scan collects rows in a
 * structure of its own, and ApplyDiameterScan copies them into the tables and sorts them. A caller
 * that runs the steps itself has to look at the scan's cancelled flag first, because
 * ApplyDiameterScan does not.
 */
#include "acad/diameter_table.h"

#include "acad/drawing_helpers.h"
#include "acad/records.h"
#include "cad/error.h"

namespace duvra::acad {

DiameterScan ScanDiameterCircles(cad::Document& document, const std::function<bool()>& poll) {
  DiameterScan scan;
  cad::SelectionSet& set = AddSelectionSet(document, "temp");
  set.SelectAll(TypeOnLayer("CIRCLE", names::kProjectLayer));
  scan.anyCircle = set.Count() > 0;
  for (cad::Entity* circle : set) {
    if (poll && poll()) {
      scan.cancelled = true;
      return scan;
    }
    const cad::XData record = circle->GetXData(names::kDiameter);
    if (!record.Present()) continue;
    // The increment comes first, so the first row lands at index 1 and index 0 stays unused; the
    // break below keeps the index inside the array.
    scan.rows[static_cast<std::size_t>(++scan.rowCount)] = DiameterRowFromRecord(record);
    if (scan.rowCount == model::NetworkTables::kMaxDiameterCount) break;
  }
  return scan;
}

void ApplyDiameterScan(const DiameterScan& scan, model::NetworkTables& network) {
  // Circles without a record count here too: if none has one, rowCount is 0 and the table becomes
  // empty instead of being kept.
  if (scan.anyCircle) {
    for (int k = 1; k <= scan.rowCount; ++k) {
      // Only the record's fields are read; the depth-report sums stay with the row they were in.
      model::DiameterRow& row = network.diameterTable[static_cast<std::size_t>(k)];
      const auto depthTotals = row.depthTotals;
      row = scan.rows[static_cast<std::size_t>(k)];
      row.depthTotals = depthTotals;
    }
    network.diameterCount = scan.rowCount;
  }
  model::OrderDiameterRows(network);
}

void ReloadDiameterTable(const DrawingSession& session, model::NetworkTables& network,
                         command::Feedback& feedback) {
  try {
    if (session.acadApp == nullptr || session.acadDoc == nullptr) {
      cad::Raise(cad::ErrorKind::ObjectNotSet, "Object variable or With block variable not set");
    }
    session.acadApp->ZoomExtents();
    // The table changes only once the reading has finished.
    ApplyDiameterScan(ScanDiameterCircles(*session.acadDoc, {}), network);
  } catch (const std::exception& failure) {
    feedback.ShowMessage(FailureText(failure));
  }
}

}  // namespace duvra::acad
