#pragma once
// The lines' "SEWER" records rewritten from the network records: the manhole names, the added
// flow, diameter, slope, minimum cover, item 12 and the flag letters of every loaded line whose
// drawing line still lies where its record says (each end within 0.2 in x and in y, start to
// start). The other items keep what the drawing holds.

#include "acad/drawing_session.h"
#include "model/network.h"
#include "command/feedback.h"

namespace duvra::acad {

// Ends closer than this in x and in y match.
inline constexpr double kSewerRecordTolerance = 0.2;

struct SewerRecordsWritten {
  int rewritten = 0;
  int skipped = 0;  // no entity, moved, or no "SEWER" record to rewrite
};

// Checks every line first, then rewrites the matching records in one undo group. A line without
// an entity or without a "SEWER" record is left as it is and logged once; a failure of the
// drawing shows one message and leaves every record as it was.
SewerRecordsWritten WriteSewerRecords(const DrawingSession& session,
                                      const model::NetworkTables& network,
                                      command::Feedback& feedback);

}  // namespace duvra::acad
