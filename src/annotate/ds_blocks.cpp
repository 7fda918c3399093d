/*
 * Labels the sewer lines of one chosen colour with their design data. SetDsBlocks checks that the
 * network is solved and lets Guard run DrawDsBlocks, which erases the earlier data blocks of that
 * colour and then walks the loaded lines, placing and filling a block on each match. Colour ties
 * the steps together: it picks the lines, it is copied to the new blocks, and by it a later run
 * finds the blocks to replace. The tag texts are made apart from the drawing and are plain
 * numbers.
 */
#include "annotate/ds_blocks.h"

#include <vector>

#include "acad/drawing_helpers.h"
#include "annotate/plan_labels.h"
#include "cad/application.h"
#include "cad/block.h"
#include "cad/entity.h"
#include "command/guard.h"
#include "support/numbers.h"

namespace duvra::annotate {

namespace {

using command::Outcome;

constexpr std::string_view kLayer = "DS";
constexpr std::string_view kSetName = "TEMP";
constexpr double kPi = 3.14159;

// x rounded to a whole number (halves to even) after the single-precision product by `scale`,
// divided back: R(x * scale) / scale.
std::string Rounded(float x, float scale = 1.0f) {
  // Halves go to the even neighbour: 0.25 with scale 10 gives 2.5, then 2, and shows 0.2. The
  // division is done in double precision, so the text does not pick up single-precision digits.
  return ShortText(static_cast<double>(support::RoundHalfEven(x * scale)) / scale);
}

}  // namespace

// Tags must be in capitals, and an unknown one returns false with `text` untouched. The scale sets
// the decimals: one for QD, two for VD and none for those without a scale, so an area of 0.4 shows
// as 0.
bool DsTagText(std::string_view tag, std::int32_t number, const model::SewerLine& line,
               const engine::LineResult& result, std::string& text) {
  if (tag == "NO") {
    text = std::to_string(number);
  } else if (tag == "DIA") {
    text = ShortText(line.diameter);
  } else if (tag == "SLOPE") {
    // One step gives the slope per thousand with one decimal: 0.0125 * 10000 = 125, and 125 / 10 =
    // 12.5.
    text = ShortText(static_cast<double>(support::RoundHalfEven(line.slope * 10000.0f)) / 10.0);
  } else if (tag == "LENGTH") {
    text = Rounded(line.length);
  } else if (tag == "QD") {
    text = Rounded(result.qDesign, 10.0f);
  } else if (tag == "VD") {
    text = Rounded(result.vDesign, 100.0f);
  } else if (tag == "P1") {
    text = Rounded(line.pop1);
  } else if (tag == "P2") {
    text = Rounded(line.pop2);
  } else if (tag == "AREA1") {
    text = Rounded(line.area1);
  } else if (tag == "AREA2") {
    text = Rounded(line.area2);
  } else if (tag == "TAREA1") {
    text = Rounded(result.area1Total);
  } else if (tag == "TAREA2") {
    text = Rounded(result.area2Total);
  } else if (tag == "VS") {
    text = Rounded(result.vMax1);
  } else if (tag == "QM") {
    text = Rounded(result.qMax1);
  } else if (tag == "TP1") {
    text = Rounded(result.pop1Total);
  } else if (tag == "TP2") {
    text = Rounded(result.pop2Total);
  } else {
    return false;
  }
  return true;
}

namespace {

constexpr command::FailureReport kFailure{.logPrefix = "DS Block stopped: ",
                                          .panels = command::FailureReport::Panels::Error};

Outcome DrawDsBlocks(acad::AcadContext& context, const std::string& valueText) {
  acad::DrawingFeedback& feedback = context.feedback;
  cad::Document& document = *context.session.acadDoc;
  if (context.session.acadApp != nullptr) {
    context.session.acadApp->ZoomExtents();
  } else {
    document.ZoomExtents();
  }
  context.ui.acquireKeyboard();
  // The layer is added before the loop because the blocks are put on it by name.
  document.Layers().Add(kLayer);
  cad::SelectionSet& set = acad::AddSelectionSet(document, kSetName);
  feedback.SetStatusText("set A.P.D.S.L.Q.V Block");
  feedback.LogText(
      "Set output data as Block  \r\nBlock Name = SW with Attribute Tag : \r\n"
      "DIA SLOPE LENGTH QD VD P1 P2 AREA1 AREA2 TAREA1 TAREA2 VS QM TP1 TP2");

  // The value stays a double and is compared exactly with the colour indexes, so an entry such as
  // 2.5 matches no line and no block.
  const double value = support::Val(valueText);
  set.SelectAll(cad::Filter{{0, "INSERT"}, {2, "SW"}});
  // The members are copied before erasing, so the loop does not depend on how the set reacts to
  // erased entities.
  const std::vector<cad::Entity*> earlier(set.begin(), set.end());
  for (cad::Entity* block : earlier) {
    // The block's own colour decides, not its layer, so an "SW" block of this colour goes even if
    // it was placed on another layer.
    if (!block->IsErased() && block->Color() == value) block->Erase();
  }

  cad::Block& model = document.ModelSpace();
  const std::int32_t count = context.network.lineCount;
  float found = 0.0f;
  TagKeys tagKeys;
  feedback.BeginProgress();
  for (std::int32_t i = 1; i <= count; ++i) {
    feedback.ReportProgress(i, count);
    // The reference needs no test: CheckAnnotationInput has found an entity for each line number
    // up to the count.
    cad::Line& line = *context.session.LineObject(i);
    if (line.Color() != value) continue;
    found += 1.0f;
    const cad::Point3 s = line.StartPoint();
    const cad::Point3 e = line.EndPoint();
    const double rotation = LabelDegrees(s, e) / 180.0 * kPi;
    // No define function is passed, so a drawing without an "sw" definition makes InsertBlock
    // throw, and Guard ends the command.
    cad::Insert& block =
        InsertBlock(model, {(s.x + e.x) / 2.0, (s.y + e.y) / 2.0, 0.0}, "sw", rotation);
    // Set before Esc is tested, so that the last block of a cancelled run is on the layer too.
    block.SetLayer(kLayer);
    if (feedback.CancelKeyPressed()) {
      command::LeaveReady(feedback);
      feedback.LogText("Cancel");
      return Outcome::Cancelled;
    }
    const auto index = static_cast<std::size_t>(i);
    const model::SewerLine& record = context.network.sewerLines[index];
    const engine::LineResult& result = context.engine.results[index];
    FillByTag(block, tagKeys, [&](std::string_view tag, std::string& text) {
      return DsTagText(tag, i, record, result, text);
    });
    block.SetLayer(kLayer);
    // Without this colour the next run for the same value would not recognise the block as one to
    // erase.
    block.SetColor(line.Color());
  }
  // The text is shown as typed, not as read: twelve matches for "3" give "12 Sewer Line With Color
  // = 3 Found".
  const std::string message = ShortText(found) + " Sewer Line With Color = " + valueText + " Found";
  feedback.ShowMessage(message);
  feedback.LogText(message + "\r\nDS Block...");
  return Outcome::Done;
}

}  // namespace

Outcome SetDsBlocks(acad::AcadContext& context, const std::string& valueText) {
  if (!CheckAnnotationInput(context, Needs::SolvedLines)) return Outcome::Stopped;
  return command::Guard(
      context.feedback, [&] { return DrawDsBlocks(context, valueText); }, kFailure);
}

}  // namespace duvra::annotate
