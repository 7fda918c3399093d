#include "acad/sewer_records.h"

#include <cmath>
#include <exception>
#include <vector>

#include "acad/drawing_helpers.h"
#include "ui/service_feedback.h"
#include "cad/entity.h"
#include "cad/transaction.h"
#include "support/fixed_text.h"

namespace duvra::acad {

namespace {

constexpr std::string_view kSewerApp = "SEWER";
constexpr std::size_t kLastItem = 15;

bool Near(double a, double b) { return std::fabs(a - b) < kSewerRecordTolerance; }

template <int N>
cad::Value FieldText(const support::FixedText<N>& field) {
  return cad::Value(support::FitText(field.TrimmedRight(), N));
}

cad::Value Single(float value) { return cad::Value(static_cast<double>(value)); }

}  // namespace

SewerRecordsWritten mnusetsewer(const DrawingSession& session, const model::NetworkTables& network,
                                ui::Service& ui) {
  SewerRecordsWritten result;
  ui::ServiceFeedback feedback(ui);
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
      ++result.skipped;
      continue;
    }
    cad::XData data = entity->GetXData(kSewerApp);
    if (!data.Present() || data.Size() <= kLastItem) {
      feedback.LogText("Line " + std::to_string(i) +
                       " has no SEWER record to rewrite; it was left as it was.");
      ++result.skipped;
      continue;
    }
    data.values[1] = FieldText(line.fromManhole);
    data.values[2] = FieldText(line.toManhole);
    data.values[3] = Single(line.qAdd);
    data.values[9] = Single(line.diameter);
    data.values[10] = Single(line.slope);
    data.values[11] = Single(line.minCover);
    data.values[12] = Single(line.sewerItem12);
    data.values[15] = FieldText(line.status);
    pending.push_back({entity, std::move(data)});
  }
  if (!missing.empty()) {
    feedback.LogText(std::to_string(missing.size()) +
                     " lines have no drawing line; their SEWER records were not rewritten.");
  }
  if (!pending.empty()) {
    try {
      cad::Transaction undoGroup(*session.acadDoc);
      for (Pending& write : pending) write.entity->SetXData(write.data);
      undoGroup.Commit();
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
