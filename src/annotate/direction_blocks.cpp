/*
 * Marks flow direction and manholes on the plan, coloured by velocity and depth class. Run checks
 * the input and lets Guard run DrawBlocks, which zooms out, erases the earlier marks, selects the
 * sewer lines and draws an arrow and a manhole mark for each line that can be tied to a loaded
 * record. The insertion helper and the line lookup are built inside DrawBlocks and must exist
 * before the first line is drawn. A missing block definition is made on the first insertion that
 * needs it.
 */
#include "annotate/direction_blocks.h"

#include <optional>
#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/drawing_session.h"
#include "acad/records.h"
#include "annotate/plan_labels.h"
#include "cad/application.h"
#include "cad/block.h"
#include "cad/entity.h"
#include "cad/error.h"
#include "command/guard.h"

namespace duvra::annotate {

namespace {

using command::Outcome;

constexpr std::string_view kLayer = "direct";
constexpr std::string_view kSetName = "TEST_SS1";
constexpr std::string_view kArrow = "swd";
constexpr std::string_view kMark = "MHB";
constexpr command::FailureReport kFailure{.logPrefix = "Direct stopped: ",
                                          .panels = command::FailureReport::Panels::Error};

class DirectionCommand {
 public:
  DirectionCommand(acad::AcadContext& context, const std::string& sewerLayer)
      : context_(context), feedback_(context.feedback), sewerLayer_(sewerLayer) {}

  Outcome Run();

 private:
  // Runs under Guard and expects checked input, since it dereferences the session's document at
  // once.
  Outcome DrawBlocks();
  // The arrow and the manhole mark of a selected line; false when it has no loaded record.
  bool DrawAt(cad::Block& model, cad::Line& line);
  // False when Esc ended the erasing.
  bool EraseEarlierBlocks(cad::Document& document);
  // The record of a selected line, 0 when it has none.
  std::int32_t RecordOf(cad::Line& line);
  cad::Insert& Insert(cad::Block& model, const cad::Point3& at, std::string_view name,
                      double rotation);
  // The end of the command on Esc.
  Outcome Cancel();

  acad::AcadContext& context_;
  acad::DrawingFeedback& feedback_;
  std::string sewerLayer_;
  // Empty until DrawBlocks knows the document and its layer; Insert uses it without a test.
  std::optional<acad::InsertsOnLayer> inserts_;
  // Built before the lines are selected; RecordOf uses it without a test.
  std::optional<acad::LoadedLineNumbers> loaded_;
};

Outcome DirectionCommand::Run() {
  // LoadedLines does not ask for a solution, so the results may be missing or short later on;
  // DrawAt allows for that.
  if (!CheckAnnotationInput(context_, Needs::LoadedLines)) return Outcome::Stopped;
  return command::Guard(
      feedback_, [this] { return DrawBlocks(); }, kFailure);
}

Outcome DirectionCommand::DrawBlocks() {
  cad::Document& document = *context_.session.acadDoc;
  if (context_.session.acadApp != nullptr) {
    context_.session.acadApp->ZoomExtents();
  } else {
    document.ZoomExtents();
  }
  inserts_.emplace(document.ModelSpace(), document.Layers().Add(kLayer));
  if (!EraseEarlierBlocks(document)) return Cancel();

  feedback_.SetStatusText("set Direction & Manhole Block");
  feedback_.LogText("Set Manhole Block (Mhb) and Dirrection block (SWD) ");
  const std::int32_t count = context_.network.lineCount;
  loaded_.emplace(context_.session, count);
  cad::SelectionSet* lines = acad::SelectSewerLines(context_.session, feedback_, sewerLayer_);
  if (lines == nullptr) return Outcome::Stopped;
  // The selection is copied first, so the loop walks a fixed list while it adds blocks to the
  // drawing.
  const std::vector<cad::Entity*> selected(lines->begin(), lines->end());
  cad::Block& model = document.ModelSpace();
  const auto total = static_cast<std::int64_t>(selected.size());
  std::int64_t n = 0;
  std::int64_t skipped = 0;
  feedback_.BeginProgress({command::ProgressPanel::Hidden});
  for (cad::Entity* entity : selected) {
    feedback_.ReportProgress(++n, total);
    // The cast has no check of its own and relies on SelectSewerLines returning nothing but lines.
    if (!DrawAt(model, static_cast<cad::Line&>(*entity))) ++skipped;
    // Esc is tested after DrawAt returns, so a cancel does not leave an arrow without its manhole
    // mark.
    if (feedback_.CancelKeyPressed()) return Cancel();
  }
  if (skipped > 0) {
    feedback_.LogText(std::to_string(skipped) +
                      " lines without a loaded record skipped (run Get Data again)");
  }
  feedback_.SetProgress(0);
  feedback_.LogText("Dirrect...");
  return Outcome::Done;
}

// The record is looked up before anything is inserted, so a skipped line gets neither block.
bool DirectionCommand::DrawAt(cad::Block& model, cad::Line& line) {
  const std::int32_t k = RecordOf(line);
  if (k == 0) return false;
  const auto index = static_cast<std::size_t>(k);
  const cad::Point3 s = line.StartPoint();
  const cad::Point3 e = line.EndPoint();
  // The arrow takes the line's true angle, not the one LabelDegrees turns for reading: a line
  // drawn from right to left must have its arrow pointing left.
  cad::Insert& arrow =
      Insert(model, {(s.x + e.x) / 2.0, (s.y + e.y) / 2.0, 0.0}, kArrow, line.Angle());
  const auto& results = context_.engine.results;
  // Without a result for the line the velocity counts as 0. VelocityColour then gives 0 and the
  // arrow keeps the colour it was inserted with.
  const float velocity = index < results.size() ? results[index].vDesign : 0.0f;
  if (const int colour = VelocityColour(velocity); colour != 0) arrow.SetColor(colour);

  cad::Insert& mark = Insert(model, s, kMark, 0.0);
  const model::SewerLine& record = context_.network.sewerLines[index];
  // Only the upstream end counts, because the mark stands at the line start.
  const float depth = record.groundUp - record.invertUp;
  if (const int colour = ManholeDepthColour(depth); colour != 0) mark.SetColor(colour);
  return true;
}

bool DirectionCommand::EraseEarlierBlocks(cad::Document& document) {
  cad::SelectionSet& set = acad::AddSelectionSet(document, kSetName);
  // Group code 0 filters by entity type and 2 by block name. The layer is not part of the filter,
  // so insertions of these two blocks go wherever they lie.
  set.SelectAll(cad::Filter{{0, "INSERT"}, {2, "SWD"}});
  set.SelectAll(cad::Filter{{0, "INSERT"}, {2, "MHB"}});
  feedback_.SetStatusText("Clear Direct Layer");
  const std::optional<std::int64_t> erased = EraseMembers(feedback_, set);
  if (!erased) return false;
  feedback_.LogText("Clear Direct Layer: " + std::to_string(*erased) + " entities erased");
  return true;
}

Outcome DirectionCommand::Cancel() {
  command::LeaveReady(feedback_);
  feedback_.LogText("Cancel");
  return Outcome::Cancelled;
}

// The entity itself is tried first and the number stored on the line second. A second line that
// carries number 5 while record 5 still has its own entity yields 0, so one record is not drawn
// twice.
std::int32_t DirectionCommand::RecordOf(cad::Line& line) {
  if (const std::int32_t k = loaded_->Find(&line); k != 0) return k;
  const std::optional<std::int32_t> k =
      acad::MaaLineNumber(line.GetXData(acad::names::kMaa), context_.network.lineCount);
  if (!k) return 0;
  // The number names a record only while that record has no entity of its own.
  return context_.session.LineObject(*k) == nullptr ? *k : 0;
}

// On the command's layer. A missing definition is reported once, as the drawing describes it,
// then made, and the insertion tried again.
cad::Insert& DirectionCommand::Insert(cad::Block& model, const cad::Point3& at,
                                      std::string_view name, double rotation) {
  try {
    return inserts_->Add(at, name, rotation);
  } catch (const cad::Error& failure) {
    // Only a missing definition is handled here; other failures pass on to Guard.
    if (failure.Kind() != cad::ErrorKind::BlockNotDefined) throw;
    feedback_.ShowMessage(failure.Description());
  }
  // Both blocks are made at once if missing, so the message above is not repeated for the other
  // one. The second Add lies outside the try, and its failure ends the command.
  DefineDirectionBlocks(model.Document());
  return inserts_->Add(at, name, rotation);
}

}  // namespace

// Each limit belongs to the class above it: 0.59 gives 2, 0.6 gives 3, and 3.0 or more gives 6.
int VelocityColour(float v) {
  if (v <= 0.0f) return 0;
  if (v < 0.3f) return 1;
  if (v < 0.6f) return 2;
  if (v < 1.0f) return 3;
  if (v < 2.0f) return 4;
  if (v < 3.0f) return 5;
  return 6;
}

int ManholeDepthColour(float h) {
  if (h <= 0.0f) return 0;
  // Colour n covers depths below n + 1, so the first class is the widest. A depth of 1.9 gives 1,
  // 2.5 fails the test against 2, passes the one against 3 and gives 2, and 7 or more gives 7.
  for (int colour = 1; colour <= 6; ++colour) {
    if (h < static_cast<float>(colour + 1)) return colour;
  }
  return 7;
}

Outcome SetDirectionBlocks(acad::AcadContext& context, const std::string& sewerLayer) {
  return DirectionCommand(context, sewerLayer).Run();
}

void DefineDirectionBlocks(cad::Document& document) {
  const cad::Point3 base{0.0, 0.0, 0.0};
  cad::Blocks& blocks = document.Blocks();
  if (!blocks.Contains(kArrow)) {
    cad::Block& arrow = blocks.Add(base, kArrow);
    // The tip lies at (1, 0), along the line's direction at rotation 0, and the base point is the
    // middle of the back edge. Moving the tip to another axis would turn all arrows off their
    // lines.
    arrow.AddLine({0.0, 1.0, 0.0}, {1.0, 0.0, 0.0});
    arrow.AddLine({0.0, -1.0, 0.0}, {1.0, 0.0, 0.0});
    arrow.AddLine({0.0, 1.0, 0.0}, {0.0, -1.0, 0.0});
  }
  // The circle is centred on the base point, so the mark lies centred on the line start.
  if (!blocks.Contains(kMark)) blocks.Add(base, kMark).AddCircle(base, 0.5);
}

}  // namespace duvra::annotate
