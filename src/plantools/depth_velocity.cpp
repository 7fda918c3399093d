/*
 * Puts the solved velocities and depths of the loaded network into the drawing as colours.
 * ShowDepthAndVelocity checks for a drawing and a loaded network, then runs a fresh DepthVelocity
 * object under the command guard. Run clears the blocks of an earlier run, finds the record number
 * of each selected line, and uses that one number to index both the engine results and the
 * network's sewer lines. Insert and RecordOf dereference the layer pointer and the line lookup
 * without a check, so Run has to set both before its loop.
 */
#include "plantools/depth_velocity.h"

#include <string>
#include <optional>
#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/drawing_session.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/block.h"
#include "cad/document.h"
#include "cad/error.h"
#include "command/cancel.h"
#include "command/guard.h"
#include "support/numbers.h"

namespace duvra::plantools {

namespace {

constexpr std::string_view kLayer = "direct";
constexpr std::string_view kArrow = "swd";
constexpr std::string_view kMark = "MHB";
// Esc is polled every so many lines or blocks: a few milliseconds of work.
constexpr std::int64_t kPollEvery = 512;

class DepthVelocity {
 public:
  DepthVelocity(acad::AcadContext& context, std::string_view sewerLayer)
      : context_(context), ui_(context.ui), sewerLayer_(sewerLayer) {}

  Outcome Run();

 private:
  void EraseEarlierBlocks(cad::Document& document);
  // The loaded record of a selected line: the line of `lineObjects`, or the one its own number
  // names while that record has no line of its own; 0 when it has none.
  std::int32_t RecordOf(const cad::Line& line);
  cad::Insert& Insert(const cad::Point3& at, std::string_view name, double rotation);

  acad::AcadContext& context_;
  ui::Service& ui_;
  std::string sewerLayer_;
  cad::Layer* layer_ = nullptr;
  std::optional<acad::InsertsOnLayer> inserts_;  // made at the first insert
  std::optional<acad::LoadedLineNumbers> loaded_;
};

void DepthVelocity::EraseEarlierBlocks(cad::Document& document) {
  cad::SelectionSet& set = acad::AddSelectionSet(document, "TEST_SS1");
  // The filters name only the entity type and the block, so matching inserts are selected whatever
  // layer they are on.
  set.SelectAll(cad::Filter{{0, "INSERT"}, {2, "SWD"}});
  set.SelectAll(cad::Filter{{0, "INSERT"}, {2, "MHB"}});
  context_.feedback.SetStatusText("Clear Direct Layer");
  // Copied out first, so that the loop does not depend on how the set behaves while its members
  // are erased.
  const std::vector<cad::Entity*> earlier(set.begin(), set.end());
  ProgressMeter progress(context_.feedback, ProgressMeter::Panel::Hidden);
  std::int64_t k = 0;
  for (cad::Entity* entity : earlier) {
    // Tested before Show raises k, so the poll comes ahead of entities 0, 512, 1024 and so on.
    if (k % kPollEvery == 0) command::PollCancel(context_.feedback);
    progress.Show(++k, static_cast<std::int64_t>(earlier.size()));
    if (!entity->IsErased()) entity->Erase();
  }
}

std::int32_t DepthVelocity::RecordOf(const cad::Line& line) {
  if (const std::int32_t k = loaded_->Find(&line); k != 0) return k;
  const std::optional<std::int32_t> k =
      acad::MaaLineNumber(line.GetXData(acad::names::kMaa), context_.network.lineCount);
  if (!k) return 0;
  return context_.session.LineObject(*k) == nullptr ? *k : 0;
}

// On the command's layer. A missing definition is reported as the drawing describes it, then
// made, and the insertion tried again: the arrow a triangle one unit long, the manhole mark empty.
cad::Insert& DepthVelocity::Insert(const cad::Point3& at, std::string_view name, double rotation) {
  if (!inserts_) inserts_.emplace(*context_.session.modelSpace, *layer_);
  try {
    return inserts_->Add(at, name, rotation);
  } catch (const cad::Error& failure) {
    // Only a missing definition is mended here; other errors go on to the guard around Run.
    if (failure.Kind() != cad::ErrorKind::BlockNotDefined) throw;
    context_.feedback.ShowMessage(failure.Description());
  }
  cad::Blocks& blocks = context_.session.acadDoc->Blocks();
  const cad::Point3 base{0.0, 0.0, 0.0};
  // Both blocks are checked whichever one was missing, and one the drawing already defines is left
  // as it is.
  if (!blocks.Contains(kArrow)) {
    cad::Block& arrow = blocks.Add(base, kArrow);
    // The tip lies at (1, 0), so the unrotated arrow points along +X and the line's angle turns it
    // from start towards end.
    arrow.AddLine({0.0, 1.0, 0.0}, {1.0, 0.0, 0.0});
    arrow.AddLine({0.0, -1.0, 0.0}, {1.0, 0.0, 0.0});
    arrow.AddLine({0.0, 1.0, 0.0}, {0.0, -1.0, 0.0});
  }
  if (!blocks.Contains(kMark)) blocks.Add(base, kMark);
  return inserts_->Add(at, name, rotation);
}

Outcome DepthVelocity::Run() {
  cad::Document& document = *context_.session.acadDoc;
  ZoomToExtents(context_);
  layer_ = &document.Layers().Add(kLayer);
  EraseEarlierBlocks(document);
  context_.feedback.SetStatusText("set color Manhole Block");
  context_.feedback.LogText("Set color Manhole Block by depth ");
  const std::int32_t count = context_.network.lineCount;
  loaded_.emplace(context_.session, count);
  const std::optional<std::vector<cad::Line*>> lines = SewerLines(context_, sewerLayer_);
  if (!lines) return Outcome::Stopped;
  ProgressMeter progress(context_.feedback, ProgressMeter::Panel::Hidden);
  const auto n = static_cast<std::int64_t>(lines->size());
  std::int64_t done = 0;
  std::int64_t skipped = 0;
  const auto& results = context_.engine.results;
  for (cad::Line* line : *lines) {
    if (done % kPollEvery == 0) command::PollCancel(context_.feedback);
    progress.Show(++done, n);
    const std::int32_t k = RecordOf(*line);
    const auto index = static_cast<std::size_t>(k);
    // Two separate vectors are indexed below, so each needs its own bound: with 10 results only
    // records 1 to 9 can be coloured, and record 10 is counted as skipped.
    if (k == 0 || index >= results.size() || index >= context_.network.sewerLines.size()) {
      ++skipped;
      continue;
    }
    const cad::Point3 s = line->StartPoint();
    const cad::Point3 e = line->EndPoint();
    const int velocityColour = VelocityClassColour(results[index].vDesign);
    cad::Insert& arrow = Insert({(e.x + s.x) / 2, (e.y + s.y) / 2, 0.0}, kArrow, line->Angle());
    arrow.SetColor(velocityColour);
    cad::Insert& mark = Insert(s, kMark, 0.0);
    const model::SewerLine& record = context_.network.sewerLines[index];
    // Ground 102.5 over invert 100 gives a depth of 2.5 and colour 2. The upstream values are
    // shown at the start point, so the line is taken to run downstream.
    mark.SetColor(DepthClassColour(record.groundUp - record.invertUp));
    line->SetColor(velocityColour);
  }
  if (skipped > 0) {
    context_.feedback.LogText("Lines without a loaded record, left as they were: " +
                              support::NumberText(skipped) + " (run Get Data again)");
  }
  context_.feedback.SetProgress(0);
  context_.feedback.LogText("MHB Color set...");
  return Outcome::Done;
}

}  // namespace

int VelocityClassColour(float v) {
  // A velocity of 1.0 passes the first three limits and stops at 1.5 with colour 4. The limits are
  // floats like the argument, so 0.3f meets its limit exactly and takes colour 2. NaN fails every
  // comparison and ends as 7.
  constexpr float kLimits[] = {0.3f, 0.6f, 1.0f, 1.5f, 2.0f, 3.0f};
  int colour = 1;
  for (float limit : kLimits) {
    if (v < limit) return colour;
    ++colour;
  }
  return colour;
}

int DepthClassColour(float d) {
  // A depth of 6.5 passes five limits and stops at 7 with colour 6.
  constexpr float kLimits[] = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
  int colour = 1;
  for (float limit : kLimits) {
    if (d < limit) return colour;
    ++colour;
  }
  return colour;
}

Outcome ShowDepthAndVelocity(acad::AcadContext& context, std::string_view sewerLayer) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  if (context.network.lineCount <= 0) {
    // Nothing to colour by: say so instead of colouring every line as standing water.
    const std::string text = "No network is loaded: run Get Data and Solve first.";
    context.feedback.ShowMessage(text);
    return Outcome::StoppedBecause(text);
  }
  return command::Guard(context.feedback, [&] { return DepthVelocity(context, sewerLayer).Run(); });
}

}  // namespace duvra::plantools
