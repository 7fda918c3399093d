#pragma once
// The diameter table from the diameter circles (CIRCLE on layer "DUVRA" with a "Diameter"
// record): at most 20 rows, sorted by diameter.

#include <array>
#include <functional>

#include "acad/drawing_session.h"
#include "model/network.h"
#include "command/feedback.h"

namespace duvra::acad {

struct DiameterScan {
  bool anyCircle = false;  // the layer holds at least one circle
  int rowCount = 0;        // circles with a record read, at most 20
  std::array<model::DiameterRow, model::NetworkTables::kMaxDiameterCount + 1>
      rows{};  // 1..rowCount
  bool cancelled = false;
};

// Reads the circles of the document in selection order (set "temp"). `poll` is asked before
// each circle; true stops the scan as cancelled. Drawing errors pass to the caller.
DiameterScan ScanDiameterCircles(cad::Document& document, const std::function<bool()>& poll);

// Puts a finished scan into the tables: with at least one circle, rows 1..n become the rows read
// and diameterCount n; without any circle the table stays. Rows are then sorted (row 0 reads 0).
void ApplyDiameterScan(const DiameterScan& scan, model::NetworkTables& network);

// The Diameter command's reload: zooms to the extents and reads the table. A failure shows its
// description and leaves the table as it was.
void ReloadDiameterTable(const DrawingSession& session, model::NetworkTables& network,
                         command::Feedback& feedback);

}  // namespace duvra::acad
