/*
 * Writes the network's values back into the SEWER records of the drawing's lines in two passes.
 * The first compares each line with its drawing entity and queues a patched copy of the record,
 * without changing the drawing. The second writes the queue inside one transaction, so a bad line
 * found early costs only its own record.
 */
#include "acad/sewer_records.h"

#include <array>
#include <cmath>
#include <exception>
#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/records.h"
#include "cad/entity.h"
#include "cad/transaction.h"

namespace duvra::acad {

namespace {

// The values the network records give back to the drawing.
constexpr std::array<layout::Member<model::SewerLine>, 8> kRewritten = {
    &model::SewerLine::fromManhole, &model::SewerLine::toManhole, &model::SewerLine::qAdd,
    &model::SewerLine::diameter,    &model::SewerLine::slope,     &model::SewerLine::minCover,
    &model::SewerLine::sewerItem12, &model::SewerLine::status};
// Built at compile time: a listed member that the SEWER layout does not hold exactly once stops
// the build. The highest position here is 15, the status, so a record needs at least 16 items.
constexpr auto kRewrittenPatch = layout::PatchOf(layouts::kSewer, kRewritten);
constexpr std::size_t kLastItem = kRewrittenPatch.highest;

// The limit itself does not match, and each axis is tested alone: an end off by 0.19 in both x and
// y still matches.
bool Near(double a, double b) { return std::fabs(a - b) < kSewerRecordTolerance; }

}  // namespace

SewerRecordsWritten WriteSewerRecords(const DrawingSession& session,
                                      const model::NetworkTables& network,
                                      command::Feedback& feedback) {
  SewerRecordsWritten result;
  feedback.SetStatusText("Set SEWER data");
  feedback.SetProgress(0);
  struct Pending {
    cad::Line* entity;
    cad::XData data;
  };
  std::vector<Pending> pending;
  std::vector<std::int32_t> missing;
  const std::int32_t count = network.lineCount;
  feedback.BeginProgress();
  // Line numbers start at 1 and index sewerLines directly, so the table must reach index count.
  for (std::int32_t i = 1; i <= count; ++i) {
    feedback.ReportProgress(i, count);
    cad::Line* entity = session.LineObject(i);
    if (entity == nullptr) {
      missing.push_back(i);
      ++result.skipped;
      continue;
    }
    const model::SewerLine& line = network.sewerLines[static_cast<std::size_t>(i)];
    const cad::Point3 start = entity->StartPoint();
    const cad::Point3 end = entity->EndPoint();
    if (!(Near(start.x, line.x1) && Near(start.y, line.y1) && Near(end.x, line.x2) &&
          Near(end.y, line.y2))) {
      // A moved line is only counted, with no log entry.
      ++result.skipped;
      continue;
    }
    cad::XData data = entity->GetXData(names::kSewer);
    // PatchRecord would raise an error for such a record, and here, outside the try, that would
    // end the whole run.
    if (!data.Present() || data.Size() <= kLastItem) {
      feedback.LogText("Line " + std::to_string(i) +
                       " has no SEWER record to rewrite; it was left as it was.");
      ++result.skipped;
      continue;
    }
    layout::PatchRecord(kRewrittenPatch, data, line);
    pending.push_back({entity, std::move(data)});
  }
  if (!missing.empty()) {
    feedback.LogText(std::to_string(missing.size()) +
                     " lines have no drawing line; their SEWER records were not rewritten.");
  }
  if (!pending.empty()) {
    try {
      cad::Transaction undoGroup(*session.acadDoc);
      // If a write throws, Commit is not reached and undoGroup is destroyed before the handler
      // runs.
      for (Pending& write : pending) write.entity->SetXData(write.data);
      undoGroup.Commit();
      // Set only after Commit; rewritten and skipped then add up to count.
      result.rewritten = static_cast<int>(pending.size());
    } catch (const std::exception& failure) {
      feedback.ShowMessage(FailureText(failure) + "\nThe SEWER records were left as they were.");
      result.rewritten = 0;
    }
  }
  feedback.SetProgressText("");
  feedback.SetStatusText("");
  feedback.SetProgress(0);
  return result;
}

}  // namespace duvra::acad
