/*
 * Replaces the plan lines on the sewer layer with lines drawn from the network tables. DrawPlan
 * checks the session, collects the lines already on the layer, draws the new ones and then erases
 * the collected ones. Drawing runs from the last record to the first, and DrawnPosition converts
 * the links stored with each line to that reversed numbering. The list of new lines is indexed by
 * record number and ends up in the session's lineObjects.
 */
#include "acad/draw_plan.h"

#include <vector>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/error.h"
#include "command/guard.h"

namespace duvra::acad {

namespace {

constexpr double kWindowMargin = 5000.0;
constexpr std::string_view kRefusal =
    "Draw Plan needs a connected drawing and a network loaded by Get Excel or Import.";

// The lateral number is used directly as the colour index. A negative number, or one above
// kColorByLayer, falls back to the layer's colour, so SetColor is not handed an index outside that
// range.
int LineColour(std::int16_t lateralNumber) {
  return lateralNumber >= 0 && lateralNumber <= cad::kColorByLayer ? lateralNumber
                                                                   : cad::kColorByLayer;
}

// The sewer layer's lines before drawing; they are erased once the new ones stand.
std::vector<cad::Entity*> PreparePlanLayers(cad::Document& document, const std::string& sewerLayer,
                                            command::Feedback& feedback) {
  document.Activate();
  feedback.LogText("Active Document =" + document.Name());
  feedback.LogText("Draw plan sewer line  ");
  for (std::string_view name :
       {std::string_view("DUVRA"), std::string_view(sewerLayer), std::string_view("MH-TEXT"),
        std::string_view("Cordinate"), std::string_view("out-Dia"), std::string_view("out-Slope"),
        std::string_view("LATRAL")}) {
    document.Layers().Add(name);
  }
  cad::SelectionSet& set = AddSelectionSet(document, "TEST3");
  set.SelectAll(TypeOnLayer("Line", sewerLayer));
  return {set.begin(), set.end()};
}

// Fills the caller's list in place instead of returning one, so that the caller still knows which
// lines exist when an exception cuts the loop short.
void DrawRecords(AcadContext& context, const std::string& sewerLayer,
                 std::vector<cad::Line*>& drawn) {
  const model::NetworkTables& network = context.network;
  const std::int32_t count = network.lineCount;
  const auto& links = context.engine.links;
  context.feedback.BeginProgress({command::ProgressPanel::Hidden});
  // The direction has to agree with DrawnPosition: with 5 records, record 5 is drawn first and
  // record 1 fifth. Counting up would make the positions in the "MAA" records point at the wrong
  // lines.
  for (std::int32_t i = count; i >= 1; --i) {
    context.feedback.ReportProgress(i, count);
    const model::SewerLine& record = network.sewerLines[static_cast<std::size_t>(i)];
    cad::Line& line = context.session.modelSpace->AddLine(
        {record.x1, record.y1, record.groundUp}, {record.x2, record.y2, record.groundDown});
    // Noted before the layer, colour and records are set, so that a failure in one of those calls
    // still finds this line in the list to erase.
    drawn[static_cast<std::size_t>(i)] = &line;
    line.SetLayer(sewerLayer);
    line.SetColor(LineColour(record.lateralNumber));
    line.SetXData(SewerRecord(record));
    line.SetXData(AsbuiltRecord(record));
    // The engine's links may be fewer than the records; a record beyond their end gets a default
    // link instead of a read past the end.
    const engine::LineLink link = static_cast<std::size_t>(i) < links.size()
                                      ? links[static_cast<std::size_t>(i)]
                                      : engine::LineLink{};
    // The links hold record numbers but the drawing gets drawn positions: with 5 records, a link
    // to record 2 is stored as 4, and a link of 0 stays 0.
    line.SetXData(MaaRecord(DrawnPosition(i, count), DrawnPosition(link.downLine, count),
                            DrawnPosition(link.mainUpLine, count),
                            DrawnPosition(link.sideLine1, count),
                            DrawnPosition(link.sideLine2, count)));
    context.feedback.ResetProgressBar();
  }
}

// Takes the lines drawn so far away again when drawing fails half-way.
void EraseDrawn(const std::vector<cad::Line*>& drawn) {
  for (cad::Line* line : drawn) {
    // Null entries are index 0 and the records the loop had not reached.
    if (line != nullptr && !line->IsErased()) line->Erase();
  }
}

std::vector<cad::Line*> DrawPlanLines(AcadContext& context, const std::string& sewerLayer) {
  const model::NetworkTables& network = context.network;
  const std::int32_t count = network.lineCount;
  cad::Application& application = *context.session.acadApp;
  const PlanWindow window = PlanZoomWindow(network);
  application.ZoomWindow(window.lowerLeft, window.upperRight);
  application.SetVisible(true);
  application.BringToFront();

  // One entry more than there are records, so that the index equals the record number; entry 0
  // stays null.
  std::vector<cad::Line*> drawn(static_cast<std::size_t>(count) + 1, nullptr);
  try {
    DrawRecords(context, sewerLayer, drawn);
  } catch (...) {
    EraseDrawn(drawn);
    // Passing the failure on keeps DrawPlan from reaching the step that erases the old lines.
    throw;
  }
  application.ZoomWindow(window.lowerLeft, window.upperRight);
  return drawn;
}

void EraseOldLines(const std::vector<cad::Entity*>& oldLines, command::Feedback& feedback) {
  feedback.SetStatusText("Clear Text");
  const auto total = static_cast<std::int64_t>(oldLines.size());
  std::int64_t k = 0;
  feedback.BeginProgress({command::ProgressPanel::Hidden});
  for (cad::Entity* entity : oldLines) {
    feedback.ReportProgress(++k, total);
    feedback.SetProgressText("");
    if (!entity->IsErased()) entity->Erase();
  }
  feedback.SetProgress(0);
}

}  // namespace

// The mapping is its own inverse for valid numbers: with 5 lines, 2 becomes 4 and 4 becomes 2.
std::int32_t DrawnPosition(std::int32_t record, std::int32_t lineCount) {
  return record >= 1 && record <= lineCount ? lineCount - record + 1 : 0;
}

PlanWindow PlanZoomWindow(const model::NetworkTables& network) {
  PlanWindow window;
  if (network.lineCount < 1) return window;
  window.lowerLeft = {network.sewerLines[1].x1, network.sewerLines[1].y1, 0.0};
  for (std::int32_t i = 1; i <= network.lineCount; ++i) {
    const model::SewerLine& record = network.sewerLines[static_cast<std::size_t>(i)];
    if (window.upperRight.x < record.x1) window.upperRight.x = record.x1 + kWindowMargin;
    if (window.upperRight.y < record.y1) window.upperRight.y = record.y1 + kWindowMargin;
    // The margin is taken from the point that moves the corner, and later points inside it change
    // nothing: start x values 1000, 900 and 500 give 1000, then -4100, and 500 leaves it there.
    if (window.lowerLeft.x > record.x1) window.lowerLeft.x = record.x1 - kWindowMargin;
    if (window.lowerLeft.y > record.y1) window.lowerLeft.y = record.y1 - kWindowMargin;
  }
  return window;
}

// Looks at the tables and the request but not at the session, so DrawPlan tests the same two
// conditions again together with the connection.
bool DrawPlanHasNetwork(command::Feedback& feedback, const model::NetworkTables& network,
                        const DrawPlanRequest& request) {
  if (request.networkFromExcel && network.lineCount > 0) return true;
  feedback.ShowMessage(kRefusal);
  return false;
}

command::Outcome DrawPlan(AcadContext& context, const DrawPlanRequest& request) {
  DrawingSession& session = context.session;
  // The three pointers are tested here because the steps below use them without asking again.
  const bool ready = session.connected && request.networkFromExcel &&
                     context.network.lineCount > 0 && session.acadApp != nullptr &&
                     session.acadDoc != nullptr && session.modelSpace != nullptr;
  if (!ready) {
    context.feedback.ShowMessage(kRefusal);
    return command::Outcome::StoppedBecause(std::string(kRefusal));
  }
  return command::Guard(context.feedback, [&] {
    cad::Document& document = *session.acadDoc;
    // Has to run before any drawing: the new lines go on the same layer, and a later selection
    // would pick them up for erasing.
    const std::vector<cad::Entity*> oldLines =
        PreparePlanLayers(document, request.sewerLayer, context.feedback);
    // The new lines first, then the old ones go: a failure while drawing takes the new ones away
    // and leaves the old plan as it was.
    std::vector<cad::Line*> drawn = DrawPlanLines(context, request.sewerLayer);
    EraseOldLines(oldLines, context.feedback);
    // The tables' records now belong to the lines just drawn.
    session.lineObjects.swap(drawn);
    return command::Outcome(command::Outcome::Done);
  });
}

}  // namespace duvra::acad
