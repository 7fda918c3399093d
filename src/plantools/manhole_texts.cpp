/*
 * Takes the upstream manhole name of each sewer line from a text in the drawing near the line's
 * start. GetManholeNames runs ReadNames under command::Guard; its Run selects the lines and hands
 * them one by one to NameLine, which searches a small window and writes the name into the SEWER
 * record. A line with no text near it, or without its record, is marked and the run goes on. The
 * naming state is recorded only after the loop over the lines has ended.
 */
#include "plantools/manhole_texts.h"

#include <cmath>
#include <string>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "command/guard.h"
#include "netedit/netedit_common.h"
#include "support/numbers.h"

namespace duvra::plantools {

namespace {

constexpr double kTolerance = 0.4;
constexpr double kWindowHalfSide = 1.0;
constexpr std::size_t kUpstreamItem = acad::layouts::SewerItem(&model::SewerLine::fromManhole);

class ReadNames {
 public:
  ReadNames(acad::AcadContext& context, std::string_view sewerLayer)
      : context_(context), ui_(context.ui), sewerLayer_(sewerLayer) {}

  Outcome Run();

 private:
  void NameLine(cad::Line& line, cad::SelectionSet& texts);
  void Poll() { command::PollCancel(context_.feedback); }
  void RecordState(std::int64_t n);

  acad::AcadContext& context_;
  ui::Service& ui_;
  std::string sewerLayer_;
};

void ReadNames::NameLine(cad::Line& line, cad::SelectionSet& texts) {
  const cad::Point3 start = line.StartPoint();
  const cad::Point3 end = line.EndPoint();
  // The view follows the line (zooms move the view only; the window comes to the front once).
  cad::Document& document = *context_.session.acadDoc;
  document.ZoomWindow(start, end);
  document.ZoomScaled(0.5, 1);
  const cad::Point3 low{start.x - kWindowHalfSide, start.y - kWindowHalfSide, 0.0};
  const cad::Point3 high{start.x + kWindowHalfSide, start.y + kWindowHalfSide, 0.0};
  // The window only gathers candidates: a crossing selection also takes texts that merely reach
  // into it, with their insertion point elsewhere. NamesLineStart decides below which of them
  // count. The TEXT filter is what the cast to cad::Text relies on.
  texts.Select(cad::SelectMode::kCrossing, low, high, acad::TypeOnLayer("TEXT", kNameTextLayer));
  if (texts.Count() == 0) {
    context_.feedback.MarkErrorAt(start, kNoNameMarkNumber, kNoNameMessage);
    return;
  }
  bool withoutRecord = false;
  for (cad::Entity* entity : texts) {
    Poll();
    auto& text = static_cast<cad::Text&>(*entity);
    if (!NamesLineStart(text.InsertionPoint(), start)) continue;
    cad::XData sewer = line.GetXData(acad::names::kSewer);
    if (sewer.Size() <= kUpstreamItem) {
      // A line without its record (one not yet through Edit): marked once, the run goes on.
      if (!withoutRecord) MarkLineWithoutRecords(context_, line);
      withoutRecord = true;
      continue;
    }
    // When several texts pass the test, each one overwrites the name, so the last in selection
    // order stays; all of them are coloured.
    sewer.values[kUpstreamItem] = cad::Value(std::string(text.TextString()));
    line.SetXData(sewer);
    text.SetColor(kNameTextColor);
  }
}

void ReadNames::RecordState(std::int64_t n) {
  netedit::RecordManholeNamingState(context_.session, netedit::kManholesReadBack, n);
}

Outcome ReadNames::Run() {
  ui_.acquireKeyboard();
  ZoomToExtents(context_);
  acad::EraseErrorMarks(context_.session, context_.feedback, context_.panel.excelMode != 0);
  const std::optional<std::vector<cad::Line*>> lines = SewerLines(context_, sewerLayer_);
  if (!lines) return Outcome::Stopped;
  ProgressMeter progress(context_.feedback);
  progress.Reset();
  context_.feedback.SetStatusText("Get MhName [Esc=Cancel]");
  context_.feedback.LogText("Get MhName");
  const auto n = static_cast<std::int64_t>(lines->size());
  std::int64_t count = 0;
  {
    netedit::ScratchSet texts(*context_.session.acadDoc, "TEST2");
    for (cad::Line* line : *lines) {
      progress.Show(++count, n);
      Poll();
      // NameLine reads a count of 0 as "no text here", so each line needs a set without the finds
      // of the line before.
      NameLine(*line, texts.Fresh());
    }
  }
  // Reached only when the loop ran to its end; a run broken off keeps the names already written
  // but records no state. The number passed is that of the selected lines, not of the names found.
  RecordState(n);
  progress.ResetBar();
  context_.feedback.LogText("Get Mhname...");
  return Outcome::Done;
}

}  // namespace

// The area is a square, not a circle: offsets of 0.3 in x and 0.39 in y pass, though the points
// lie about 0.49 apart.
bool NamesLineStart(const cad::Point3& insertion, const cad::Point3& start) {
  return std::abs(insertion.x - start.x) < kTolerance &&
         std::abs(insertion.y - start.y) < kTolerance;
}

Outcome GetManholeNames(acad::AcadContext& context, std::string_view sewerLayer) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  const Outcome outcome =
      command::Guard(context.feedback, [&] { return ReadNames(context, sewerLayer).Run(); });
  // Run itself returns only Stopped or Done, so Cancelled can only come from the guard around it.
  if (outcome == Outcome::Cancelled) context.feedback.LogText("Cancel");
  return outcome;
}

}  // namespace duvra::plantools
