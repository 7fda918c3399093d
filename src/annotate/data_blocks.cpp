/*
 * Redraws the labels of a solved network in the plan: one pipe block for each line, with leaders
 * and manhole blocks at its ends. Run checks the input, then hands SetBlocks to Guard, which turns
 * failures into a report. SetBlocks picks the document and the layer, erases the earlier labels,
 * annotates line after line and last brings the plan index up to date. The order matters, because
 * the manhole step uses the layer that SetBlocks stores. Tag texts come from two free functions
 * that touch no drawing, and missing block definitions are made only when an insertion asks for
 * them.
 */
#include "annotate/data_blocks.h"

#include <optional>
#include <vector>

#include "acad/drawing_helpers.h"
#include "annotate/plan_labels.h"
#include "cad/block.h"
#include "cad/entity.h"
#include "command/cancel.h"
#include "command/guard.h"
#include "support/geometry.h"

namespace duvra::annotate {

namespace {

using command::Outcome;

constexpr std::string_view kLayer = "OUT-TEXT";
constexpr std::string_view kSetName = "TEST3";
constexpr std::string_view kPipeBlock = "SW-Out";
constexpr std::string_view kManholeBlock = "MH-OUT";
constexpr double kPi = 3.14;
constexpr command::FailureReport kFailure{
    .logPrefix = "SetDataBlock stopped: ",
    .panels = command::FailureReport::Panels::ErrorBarCleared};

std::string Fixed(float value, int decimals) {
  return support::FormatFixed(static_cast<double>(value), decimals);
}

class DataBlocksCommand {
 public:
  explicit DataBlocksCommand(acad::AcadContext& context)
      : context_(context), feedback_(context.feedback) {}
  // The input check stays outside Guard: it shows its own message and returns before the drawing
  // is touched.
  Outcome Run();

 private:
  Outcome SetBlocks();
  // False when Esc ended the erasing.
  bool EraseEarlierBlocks(cad::Document& document);
  // False when Esc ended the command.
  bool AnnotateLine(cad::Block& model, std::int32_t i);
  // A leader from the line end and a manhole block at its other end; false on Esc.
  bool AddManholeBlock(cad::Block& model, const cad::Point3& lineEnd, std::string_view name,
                       double rotation, const model::SewerLine& line, LineEnd end);
  // The plan index takes the blocks now rather than as the command's step closes, which on a
  // large network is a good part of the command: false when Esc ended it.
  bool IndexBlocks(cad::Document& document);
  // Puts the feedback back to ready; `logged` decides whether "Cancel" also goes to the log. The
  // caller still has to return its own cancelled result.
  void Cancelled(bool logged);

  acad::AcadContext& context_;
  acad::DrawingFeedback& feedback_;
  // Null until SetBlocks has added the layer; AddManholeBlock dereferences it without a test, so
  // no block may be drawn earlier.
  cad::Layer* layer_ = nullptr;
  // Kept for the whole command, so the tag keys found for one block serve the next ones.
  TagKeys tagKeys_;
};

Outcome DataBlocksCommand::Run() {
  if (!CheckAnnotationInput(context_, Needs::SolvedLines)) return Outcome::Stopped;
  return command::Guard(
      feedback_, [this] { return SetBlocks(); }, kFailure);
}

Outcome DataBlocksCommand::SetBlocks() {
  feedback_.LogText("----------------------Set Block ------------------------------");
  feedback_.LogText(">>> To change the SW-Out block, edit its definition in the DXF drawing >>>");
  feedback_.LogText(">>> Ereas each Attrib or Change Color/layer/Height/Witdh...>>>");
  feedback_.LogText("--------------------------------------------------------------");
  // The document is taken from the first loaded line, so the labels go into the drawing that holds
  // the network, whichever drawing was active before.
  cad::Document& document = ActivateLineDocument(context_);
  feedback_.LogText("Active Document =" + document.Name());
  feedback_.LogText("Set Block data to plan");
  layer_ = &document.Layers().Add(kLayer);
  if (!EraseEarlierBlocks(document)) {
    Cancelled(true);
    return Outcome::Cancelled;
  }

  cad::Block& model = document.ModelSpace();
  const std::int32_t count = context_.network.lineCount;
  feedback_.SetStatusText("Set Out block");
  feedback_.BeginProgress({command::ProgressPanel::Hidden});
  // Line numbers start at 1 and serve directly as indexes into the records, results and links;
  // element 0 of those arrays is not used here.
  for (std::int32_t i = 1; i <= count; ++i) {
    feedback_.ReportProgress(i, count);
    // AnnotateLine has already reset the feedback when it returns false, so only the outcome is
    // left to pass on.
    if (!AnnotateLine(model, i)) return Outcome::Cancelled;
  }
  if (!IndexBlocks(document)) return Outcome::Cancelled;
  feedback_.SetProgress(0);
  feedback_.SetStatusText("Out;block");
  feedback_.LogText("Set Data Block...");
  return Outcome::Done;
}

bool DataBlocksCommand::EraseEarlierBlocks(cad::Document& document) {
  cad::SelectionSet& set = acad::AddSelectionSet(document, kSetName);
  // Leaders are LINE entities and labels are INSERT entities. Both selections go into one set, so
  // they are erased in one pass and logged as one count. Anything else drawn as a line or block on
  // this layer goes with them.
  set.SelectAll(acad::TypeOnLayer("LINE", kLayer));
  set.SelectAll(acad::TypeOnLayer("INSERT", kLayer));
  feedback_.SetStatusText("Clear Text");
  feedback_.SetProgressText("");
  const std::optional<std::int64_t> erased = EraseMembers(feedback_, set);
  if (!erased) return false;
  feedback_.LogText("Clear Text: " + std::to_string(*erased) + " entities erased");
  return true;
}

bool DataBlocksCommand::IndexBlocks(cad::Document& document) {
  try {
    // The poll reports Esc by throwing command::Cancelled. It is caught here rather than left to
    // Guard, so that this late Esc ends like the others, with the feedback ready and "Cancel"
    // logged. By now the loop has placed and filled the blocks of every line.
    document.UpdateIndexes([this] { command::PollCancel(feedback_); });
  } catch (const command::Cancelled&) {
    Cancelled(true);
    return false;
  }
  return true;
}

void DataBlocksCommand::Cancelled(bool logged) {
  command::LeaveReady(feedback_);
  if (logged) feedback_.LogText("Cancel");
}

// Places the pipe block, then the manhole block at the line start and, for an outfall, the one at
// its end. The references taken here need no tests, because CheckAnnotationInput has confirmed an
// entity for each line and arrays longer than the line count.
bool DataBlocksCommand::AnnotateLine(cad::Block& model, std::int32_t i) {
  const auto index = static_cast<std::size_t>(i);
  const cad::Line& entity = *context_.session.LineObject(i);
  const cad::Point3 s = entity.StartPoint();
  const cad::Point3 e = entity.EndPoint();
  // LabelDegrees works in degrees and the insertion takes radians: 45 degrees gives 45 * 3.14 /
  // 180 = 0.785. The manhole blocks share this rotation, so the labels of a line are turned alike.
  const double rotation = LabelDegrees(s, e) * kPi / 180.0;
  const model::SewerLine& line = context_.network.sewerLines[index];
  const engine::LineResult& result = context_.engine.results[index];

  cad::Insert& pipe = InsertBlock(model, {(s.x + e.x) / 2.0, (s.y + e.y) / 2.0, 0.0}, kPipeBlock,
                                  rotation, &DefineDataBlocks);
  pipe.SetLayer(kLayer);
  // Esc is tested before the attributes are filled. This exit leaves "Cancel" out of the log,
  // unlike the one in AddManholeBlock.
  if (feedback_.CancelKeyPressed()) {
    Cancelled(false);
    return false;
  }
  std::int32_t sheetNo = 0;
  // The index is widened to a signed type so that a negative value fails the range test instead of
  // turning into a huge position. A line outside the sheet spans keeps sheet number 0 and shows
  // "PRF=0".
  const auto sheet = static_cast<std::int64_t>(result.sheetSpanIndex);
  if (sheet >= 0 && sheet < static_cast<std::int64_t>(context_.engine.sheetSpans.size())) {
    sheetNo = context_.engine.sheetSpans[static_cast<std::size_t>(sheet)].sheetNo;
  }
  FillByTag(pipe, tagKeys_, [&](std::string_view tag, std::string& text) {
    return PipeTagText(tag, line, result, sheetNo, text);
  });

  // The name differs from kManholeBlock only in case. DefineDataBlocks makes "MH-OUT", so the
  // repeated insertion relies on block names being matched without regard to case.
  if (!AddManholeBlock(model, s, "MH-out", rotation, line, LineEnd::Start)) return false;
  // A line with a next line downstream leaves its end manhole to the start block of that line.
  // Only an outfall has no such line, so it draws its own.
  if (context_.engine.links[index].downLine == 0) {
    return AddManholeBlock(model, e, kManholeBlock, rotation, line, LineEnd::End);
  }
  return true;
}

bool DataBlocksCommand::AddManholeBlock(cad::Block& model, const cad::Point3& lineEnd,
                                        std::string_view name, double rotation,
                                        const model::SewerLine& line, LineEnd end) {
  // The block sits half a unit right of and below the line end, at elevation 0: an end at (10, 20)
  // puts it at (10.5, 19.5).
  const cad::Point3 at{lineEnd.x + 0.5, lineEnd.y - 0.5, 0.0};
  {
    // The inner scope confines this object to the leader; the block gets its layer from SetLayer
    // below.
    const MakingOnLayer onLayer(model.Document(), *layer_);
    model.AddLine(lineEnd, at);
  }
  cad::Insert& manhole = InsertBlock(model, at, name, rotation, &DefineDataBlocks);
  manhole.SetLayer(kLayer);
  if (feedback_.CancelKeyPressed()) {
    Cancelled(true);
    return false;
  }
  FillByTag(manhole, tagKeys_, [&](std::string_view tag, std::string& text) {
    return ManholeTagText(tag, line, end, text);
  });
  return true;
}

}  // namespace

// The tags must arrive in capitals, as the comparisons are exact. An unknown tag returns false and
// leaves `text` as it was. Several tags handled here, such as QM or PT1, are not in the block
// DefineDataBlocks makes; they serve drawings whose own "SW-Out" carries them.
bool PipeTagText(std::string_view tag, const model::SewerLine& line,
                 const engine::LineResult& result, std::int32_t sheetNo, std::string& text) {
  if (tag == "DIA") {
    text = "D=" + ShortText(line.diameter) + "mm";
  } else if (tag == "SLOPE") {
    // The slope is shown per thousand with one decimal, and the sign follows without a blank:
    // 0.005 becomes 5.0 and reads "S=5.00/00".
    text = "S=" + Fixed(line.slope * 1000.0f, 1) + "0/00";
  } else if (tag == "LEN") {
    text = "L=" + Fixed(line.length, 1) + "m";
  } else if (tag == "QD") {
    text = "QD=" + Fixed(result.qDesign, 2);
  } else if (tag == "QM") {
    text = "QM=" + Fixed(result.qMax1, 2);
  } else if (tag == "AREA2") {
    text = "A=" + Fixed(line.area2, 2);
  } else if (tag == "TAREA2") {
    text = "AT=" + Fixed(result.area2Total, 2);
  } else if (tag == "P1") {
    text = "P1=" + Fixed(line.pop1, 0);
  } else if (tag == "P2") {
    text = "P2=" + Fixed(line.pop2, 0);
  } else if (tag == "PT1") {
    text = "PT1=" + Fixed(result.pop1Total, 0);
  } else if (tag == "PT2") {
    text = "PT2=" + Fixed(result.pop2Total, 0);
  } else if (tag == "LATERAL") {
    text = line.lateralName.Text();
  } else if (tag == "PRF") {
    text = "PRF=" + std::to_string(sheetNo);
  } else {
    return false;
  }
  return true;
}

bool ManholeTagText(std::string_view tag, const model::SewerLine& line, LineEnd end,
                    std::string& text) {
  const bool start = end == LineEnd::Start;
  const float ground = start ? line.groundUp : line.groundDown;
  const float invert = start ? line.invertUp : line.invertDown;
  if (tag == "MANHOLE") {
    text = "M=" + (start ? line.fromManhole : line.toManhole).Text();
  } else if (tag == "INV") {
    text = "I=" + HundredthsText(invert);
  } else if (tag == "GR") {
    text = "G=" + HundredthsText(ground);
  } else if (tag == "DEPTH") {
    // The depth comes from the unrounded levels and is rounded once, so it can differ by a
    // hundredth from the difference of the two levels shown.
    const float depth = ground - invert;
    text = "H=" + HundredthsText(depth);
  } else {
    return false;
  }
  return true;
}

Outcome SetDataBlocks(acad::AcadContext& context) { return DataBlocksCommand(context).Run(); }

// Each block is tested on its own, so a definition the user has edited stays while a missing one
// is added. The mixed case of tags such as "Slope" does no harm, because they are upper-cased
// before the text functions see them.
void DefineDataBlocks(cad::Document& document) {
  const cad::Point3 base{0.0, 0.0, 0.0};
  cad::Blocks& blocks = document.Blocks();
  struct Definition {
    std::string_view tag, prompt;
    double x, y;
  };
  if (!blocks.Contains(kPipeBlock)) {
    cad::Block& pipe = blocks.Add(base, kPipeBlock);
    // Rows of height 1.0 are stacked one unit apart, but none starts at y 0. That leaves a gap
    // just above the insertion point, where the sewer line runs.
    constexpr Definition kPipe[] = {{"QD", "Qdsign", -1.5, 2},        {"DIA", "Diameter", -1.5, 1},
                                    {"LEN", "Len", -1.5, -1},         {"Slope", "SLope", -1.5, -2},
                                    {"Lateral", "LATERAL", -1.5, -3}, {"PRF", "Prof", -1.5, -4},
                                    {"Area2", "AREA2", -1.5, -5},     {"P2", "Pop2", -1.5, -6}};
    for (const Definition& a : kPipe)
      pipe.AddAttribute(1.0, 0, a.prompt, {a.x, a.y, 0.0}, a.tag, "");
    // The frame encloses the rows from y 2 down to y -6; a row added below needs a lower bottom
    // edge.
    pipe.AddLine({-1.6, 3.2, 0.0}, {-1.6, -6.2, 0.0});
    pipe.AddLine({-1.6, 3.2, 0.0}, {4.0, 3.2, 0.0});
    pipe.AddLine({4.0, 3.2, 0.0}, {4.0, -6.2, 0.0});
    pipe.AddLine({-1.6, -6.2, 0.0}, {4.0, -6.2, 0.0});
  }
  if (!blocks.Contains(kManholeBlock)) {
    cad::Block& manhole = blocks.Add(base, kManholeBlock);
    constexpr Definition kManhole[] = {{"MANHOLE", "Manhol", 0.2, -1.5},
                                       {"Gr", "Gr", 0.2, -2.5},
                                       {"INV", "INV", 0.2, -3.5},
                                       {"Depth", "Depth", 0.2, -4.5}};
    for (const Definition& a : kManhole) {
      manhole.AddAttribute(1.0, 0, a.prompt, {a.x, a.y, 0.0}, a.tag, "");
    }
    // This stroke starts at the insertion point, where the leader ends, and so carries the leader
    // on down beside the texts.
    manhole.AddLine({0.0, 0.0, 0.0}, {0.0, -4.2, 0.0});
  }
}

}  // namespace duvra::annotate
