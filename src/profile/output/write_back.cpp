#include "profile/output/write_back.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "acad/design_records.h"
#include "acad/drawing_helpers.h"
#include "acad/records.h"
#include "annotate/plan_labels.h"
#include "cad/document.h"
#include "cad/packed_xdata.h"
#include "cad/transaction.h"

namespace duvra::profile::output {
namespace {

// What the check found of a line: moved since it was loaded (left as it is), or to be written,
// with or without an as-built record.
enum class Found : std::uint8_t { Moved, Sewer, SewerAndAsbuilt };

// What each line to write holds (entry i of line i), when every one carries its records;
// otherwise nullopt after one message naming the first that does not.
std::optional<std::vector<Found>> CheckRecords(acad::AcadContext& context) {
  const std::int32_t count = context.network.lineCount;
  std::vector<Found> found(static_cast<std::size_t>(count) + 1, Found::Moved);
  for (std::int32_t i = 1; i <= count; ++i) {
    const cad::Line& entity = *context.session.LineObject(i);
    const model::SewerLine& line = context.network.sewerLines[static_cast<std::size_t>(i)];
    if (!acad::EndPointMatch(line, entity.StartPoint(), entity.EndPoint())) continue;
    const cad::PackedXData* records = entity.PackedXDataRecords();
    if (cad::PackedXData::ItemCount(records, acad::names::kSewer) < acad::kSewerRecordItems) {
      context.feedback.ShowMessage(
          "Line " + std::to_string(i) +
          " has no SEWER data in the drawing. Run Edit and Get Data again.");
      return std::nullopt;
    }
    const std::size_t asbuiltItems =
        cad::PackedXData::ItemCount(records, acad::names::kAsbuiltRead);
    if (asbuiltItems > 0 && asbuiltItems < acad::kAsbuiltRecordItems) {
      context.feedback.ShowMessage("Line " + std::to_string(i) +
                                   " has an as-built record of too few items in the drawing.");
      return std::nullopt;
    }
    found[static_cast<std::size_t>(i)] = asbuiltItems > 0 ? Found::SewerAndAsbuilt : Found::Sewer;
  }
  return found;
}

}  // namespace

command::Outcome WriteDesignToSewerRecords(acad::AcadContext& context) {
  acad::DrawingFeedback& feedback = context.feedback;
  feedback.SetStatusText(kWriteBackStatus);
  feedback.SetProgress(0);
  const std::int32_t count = context.network.lineCount;
  if (count <= 0) return command::Outcome::Done;
  const std::optional<std::vector<Found>> found =
      annotate::CheckAnnotationInput(context, annotate::Needs::LoadedLines) ? CheckRecords(context)
                                                                            : std::nullopt;
  if (!found) return command::Outcome::StoppedBecause("the drawing does not hold the loaded lines");
  try {
    cad::Transaction undoGroup(context.session.LineObject(1)->Document());
    command::ProgressMeter progress(feedback);
    std::int32_t written = 0;
    // Each record is copied once, to be changed, into lists that serve from one line to the next.
    cad::XData record;
    for (std::int32_t i = 1; i <= count; ++i) {
      progress.Show(i, count);
      // The check found which lines are written and which hold an as-built record; nothing has
      // changed them since.
      const Found lineFound = (*found)[static_cast<std::size_t>(i)];
      if (lineFound == Found::Moved) continue;
      cad::Line& entity = *context.session.LineObject(i);
      const model::SewerLine& line = context.network.sewerLines[static_cast<std::size_t>(i)];
      cad::PackedXData::CopyRecord(entity.PackedXDataRecords(), acad::names::kSewer, record);
      acad::PutDesignIntoSewerRecord(line, record);
      entity.SetXData(std::move(record));
      if (lineFound == Found::SewerAndAsbuilt) {
        cad::PackedXData::CopyRecord(entity.PackedXDataRecords(), acad::names::kAsbuiltRead,
                                     record);
        acad::PutDesignIntoAsbuiltRecord(line, record);
        entity.SetXData(std::move(record));
      }
      ++written;
    }
    undoGroup.Commit();
    feedback.ClearProgress();
    // Lines moved since they were loaded keep their records: the count says how many did.
    feedback.LogText("Set SEWER data: " + std::to_string(written) + " of " + std::to_string(count) +
                     " lines written");
    return command::Outcome::Done;
  } catch (const std::exception& failure) {
    const std::string text = acad::FailureText(failure);
    feedback.ClearProgress();
    feedback.ShowMessage(text);
    feedback.LogText("Set SEWER data stopped: " + text);
    return command::Outcome::StoppedBecause(text);
  }
}

}  // namespace duvra::profile::output
