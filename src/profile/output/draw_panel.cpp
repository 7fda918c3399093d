/*
 * Carries out the Draw panel's commands on the connected drawing, with the designer doing the
 * actual plotting. A command first fetches the document through Drawing and gives up when there is
 * none. Both drawing commands then settle the insertion point, make the colour layers, switch the
 * designer to the sheet table and send each sheet through DrawInto, which hands a paper-space
 * target to the designer and reads the result from its last pass. The insertion point lives in the
 * designer's state, so it outlasts a command and the next one starts from it.
 */
#include "profile/output/draw_panel.h"

#include <cmath>
#include <exception>
#include <string>

#include "acad/drawing_helpers.h"
#include "cad/command_undo.h"
#include "cad/error.h"
#include "cad/tables.h"
#include "profile/designer/sheet_progress.h"
#include "profile/output/paper_space.h"
#include "profile/output/profile_blocks.h"
#include "profile/render/key_plan.h"
#include "profile/render/plot_target.h"
#include "profile/render/primitives.h"

namespace duvra::profile::output {
namespace {

constexpr const char* kPointPrompt = "Enter Insertion point: ";
constexpr const char* kNoDrawingMessage =
    "Make DXF, or open a drawing in the drawing window and press Start";
constexpr const char* kPointMessage = "Please Enter Insertion Point";
constexpr const char* kReferenceSet = "TEST_SS1";
constexpr const char* kReferenceLayer = "Sheet-index";
constexpr const char* kDrawLayer = "5";
constexpr int kDrawLayerColour = 23;

void MakeColourLayer(cad::Document& document, double colour) {
  const int index = render::ColourIndex(colour);
  cad::Layer& layer = document.Layers().Add(ColourLayerName(index));
  if (index >= 1 && index <= 255) layer.SetColor(index);
}

// Runs one step of a command; a failure of the drawing skips the step.
template <typename Step>
void Skippable(Step step) {
  // Swallows cad::Error alone; other exceptions still reach the caller, which in DrawAllSheets
  // means its own catch block.
  try {
    step();
  } catch (const cad::Error&) {
  }
}

}  // namespace

void MakeColourLayers(cad::Document& document, const model::SettingsTables& settings) {
  const auto& rows = settings.styleRows;
  // Row 0 is left out, and the size test ends the loop early on a short table: with 11 rows, rows
  // 1 to 10 are looked at.
  for (int r = 1; r <= 25 && static_cast<std::size_t>(r) < rows.size(); ++r) {
    const model::StyleRow& row = rows[static_cast<std::size_t>(r)];
    const bool wanted = r <= 20 ? row.visible.Text() == "Y" : row.colour >= 0;
    // Each layer is a step of its own, so one that the drawing refuses does not cost the rows
    // after it.
    if (wanted) Skippable([&] { MakeColourLayer(document, row.colour); });
  }
}

DrawPanel::DrawPanel(designer::Designer& designer, session::Session& session, ui::Service& ui,
                     command::Feedback& feedback)
    : designer_(designer), session_(session), ui_(ui), feedback_(feedback) {
  // The stored function captures this, so it stays tied to this very panel object and must not
  // outlive it.
  defineBlocks = [this, &feedback](cad::Document&) { cfgplot(session_, designer_, feedback); };
}

// `quiet` silences only the message for a missing drawing; a closed one gives null without a
// message either way.
cad::Document* DrawPanel::Drawing(bool quiet) {
  cad::Document* document = session_.drawing.acadDoc;
  if (document == nullptr) {
    if (!quiet) feedback_.ShowMessage(kNoDrawingMessage);
    return nullptr;
  }
  // A drawing closed since Start: the connection is gone and the command ends quietly.
  if (document->IsClosed()) return nullptr;
  return document;
}

void DrawPanel::Restore() {
  if (restoreWindow) restoreWindow();
}

// Resets tableStep only on a real change of profile type, so repeated calls leave a table already
// in use alone.
void DrawPanel::UseSheetTable() {
  designer::DesignerState& s = designer_.state;
  if (s.profileType != 2) {
    s.profileType = 2;
    s.tableStep = -1;
  }
}

void DrawPanel::Open() {
  // Set before the drawing is looked for, so the panel appears even when there is nothing to draw
  // into.
  panel.shown = true;
  cad::Document* document = Drawing(false);
  if (document == nullptr) return;
  MakeColourLayers(*document, session_.settings);
  Skippable([&] {
    cad::Layer& layer = document->Layers().Add(kDrawLayer);
    layer.SetColor(kDrawLayerColour);
    document->SetActiveLayer(layer);
  });
  // Stands outside the skippable step: the table is shown even if layer "5" could not be prepared.
  UseSheetTable();
  // The sheet is shown with its table.
  designer_.Redraw();
}

void DrawPanel::ChooseLineText() {
  panel.mode = DrawMode::LineText;
  // Only the control is greyed; explodeAttributes keeps its value for the return to Block-Attrib.
  panel.explodeEnabled = false;
}

void DrawPanel::ChooseBlockAttrib() {
  panel.mode = DrawMode::BlockAttrib;
  panel.explodeEnabled = true;
}

std::optional<std::array<double, 3>> DrawPanel::AskPoint(bool retry) {
  const designer::DesignerState& s = designer_.state;
  ui::PointRequest request{kPointPrompt, std::nullopt, std::nullopt};
  if (s.insertionPointHeld) {
    // With retry the suggestion is where the next sheet would go: a held y of 500 suggests 580.
    // Draw All gets the held point itself, because its loop adds its own offset before each sheet.
    request.suggestion =
        ui::Point{s.insertionPoint[0], s.insertionPoint[1] + (retry ? kDrawRepeatOffset : 0.0),
                  s.insertionPoint[2]};
  }
  for (int tries = 0; tries < kPointTries; ++tries) {
    if (const std::optional<ui::Point> point = ui_.getPoint(request)) {
      return std::array<double, 3>{point->x, point->y, point->z};
    }
    // Without retry the first cancel leaves the loop before the message is evaluated.
    if (!retry || ui_.message(kPointMessage, ui::MessageButtons::OkCancel) != ui::MessageAnswer::Ok)
      break;
  }
  return std::nullopt;
}

void DrawPanel::ZoomToPoint(cad::Document& document) {
  const auto& p = designer_.state.insertionPoint;
  // A window 200 units square centred on the point: for (50, 500) it runs from (-50, 400) to (150,
  // 600).
  document.ZoomWindow({p[0] - kZoomMargin, p[1] - kZoomMargin, 0.0},
                      {p[0] + kZoomMargin, p[1] + kZoomMargin, 0.0});
}

bool DrawPanel::DrawInto(cad::Document& document) {
  designer::DesignerState& s = designer_.state;
  const render::PlotMode mode =
      panel.mode == DrawMode::LineText ? render::PlotMode::LineText : render::PlotMode::BlockAttrib;
  PaperSpaceTarget paper(document, s.insertionPoint, panel.explodeAttributes);
  // `media` points at the local target and its callback refers to `document`, so neither may be
  // kept beyond this call.
  designer::OutputMedia media{.paper = &paper};
  if (defineBlocks) media.prepareBlocks = [&] { defineBlocks(document); };
  designer_.DrawOutput(mode, media);
  const render::SheetPassResult& pass = designer_.LastPass();
  return !pass.cancelled && !pass.failed;
}

bool DrawPanel::DrawSheet() {
  cad::Document* document = Drawing(false);
  if (document == nullptr) return false;
  ui::CommandScope command(ui_);
  // Undo in the drawing window takes the sheet back; the history before it stays.
  const cad::CommandUndoStep undoStep(session_.cad, "Draw");
  ui_.acquireKeyboard();
  designer::DesignerState& s = designer_.state;
  Skippable([&] {
    document->Activate();
    document->SetActiveSpace(0);
  });
  if (minimiseWindow) minimiseWindow();
  ui_.showDrawingWindow();
  // Without a held point the user is asked even when the option is off, since there is nothing to
  // offset from.
  if (panel.askInsertionPoint || !s.insertionPointHeld) {
    const std::optional<std::array<double, 3>> point = AskPoint(true);
    if (!point) {
      Restore();
      return false;
    }
    s.insertionPoint = *point;
    s.insertionPointHeld = true;
  } else if (s.sheetLengthOption >= 0 && s.sheetLengthOption <= 3) {
    // Moves the held point itself, so repeated draws climb: 500, then 580, then 660.
    s.insertionPoint[1] += kDrawRepeatOffset;
  }
  Skippable([&] { ZoomToPoint(*document); });
  MakeColourLayers(*document, session_.settings);
  UseSheetTable();
  const bool drawn = DrawInto(*document);
  Restore();
  Skippable([&] { document->SetMSpace(false); });
  // A pitch of 0 says that no sheet was drawn above this one.
  if (drawn) LogKeyPlanAdvice(0);
  return drawn;
}

void DrawPanel::LogKeyPlanAdvice(double rowPitch) {
  const render::SheetPassResult& pass = designer_.LastPass();
  const render::KeyPlanRoom room{.band1BaseY = pass.band1BaseY,
                                 .band2BaseY = pass.band2BaseY,
                                 .bandWindows = panel.mode == DrawMode::BlockAttrib,
                                 .rowPitch = rowPitch};
  if (const std::optional<std::string> advice = render::KeyPlanHeightAdvice(designer_.state, room))
    feedback_.LogText(*advice);
}

int DrawPanel::DrawAllSheets() {
  cad::Document* document = Drawing(false);
  if (document == nullptr) return 0;
  ui::CommandScope command(ui_);
  const cad::CommandUndoStep undoStep(session_.cad, "Draw All");
  ui_.acquireKeyboard();
  designer::DesignerState& s = designer_.state;
  int drawn = 0;
  bool ended = false;  // by Esc or an error, which said so themselves
  // Unlike in DrawSheet, the drawing calls here are not skippable: a failure in one ends the whole
  // run with a message, and the sheets finished so far are still counted.
  try {
    document->Activate();
    document->SetActiveSpace(0);
    UseSheetTable();
    ui_.showDrawingWindow();
    const std::optional<std::array<double, 3>> point = AskPoint(false);
    if (!point) {
      Restore();
      return 0;
    }
    s.insertionPoint = *point;
    s.insertionPointHeld = true;
    MakeColourLayers(*document, session_.settings);
    Restore();
    const int sheets = static_cast<int>(designer_.SheetList().size());
    designer::SheetProgress progress(designer_);
    for (int k = 0; k < sheets; ++k) {
      const bool shown = progress.ShowSheet(k);
      if (shown) ShowSheet(k);
      // Added before the pass, so a picked y of 100 puts the sheets at 190, 280 and 370. The held
      // point stays at the last one, from which a later DrawSheet goes on.
      s.insertionPoint[1] += kDrawAllOffset;
      ZoomToPoint(*document);
      // Set on every round because ChooseSheet runs only for the sheets that the progress wants
      // shown. The bands are loaded after it, as they belong to the current sheet.
      s.currentSheet = static_cast<std::int16_t>(k);
      designer_.LoadSheetBands();
      const bool complete = DrawInto(*document);
      document->SetMSpace(false);
      // A sheet that Esc or an error ended ends the command: the message, if any, was shown.
      // The screen shows the sheet it ended on; the Esc that ended it is answered.
      if (!complete) {
        if (!shown) {
          ui_.acquireKeyboard();
          ShowSheet(k);
        }
        ended = true;
        break;
      }
      // Counted only after a complete pass, so the sheet that ended the run is not in the total.
      progress.SheetDone(++drawn);
    }
  } catch (const std::exception& failure) {
    // Nothing may look complete that is not.
    feedback_.ShowMessage(acad::FailureText(failure));
    ended = true;
  }
  if (ended) return drawn;  // the log's last line stays "Cancel" or the failure
  feedback_.LogText("Draw All: " + std::to_string(drawn) + " of " +
                    std::to_string(designer_.SheetList().size()) + " sheets drawn into " +
                    document->Name());
  if (drawn > 0) LogKeyPlanAdvice(kDrawAllOffset);
  return drawn;
}

void DrawPanel::ShowSheet(int index) {
  designer_.ChooseSheet(index);
  if (sheetShown) sheetShown();
}

void DrawPanel::DeleteSheetReferences() {
  cad::Document* document = Drawing(true);
  if (document == nullptr) return;
  // Undo in the drawing window brings the references back.
  const cad::CommandUndoStep undoStep(session_.cad, "Del Ref.");
  try {
    cad::SelectionSet& set = acad::AddSelectionSet(*document, kReferenceSet);
    set.SelectAll(acad::TypeOnLayer("TEXT", kReferenceLayer));
    set.SelectAll(acad::TypeOnLayer("Line", kReferenceLayer));
    // Both selections gather in the one set, so texts and lines are erased together; Delete then
    // removes the set itself from the drawing.
    set.Erase();
    set.Delete();
  } catch (const cad::Error&) {
    // The command ends quietly.
  }
}

void DrawPanel::Close() {
  panel.shown = false;
  if (session_.panel.excelMode != 0) return;
  cad::Document* document = Drawing(true);
  if (document == nullptr) return;
  Skippable([&] { document->SetActiveSpace(1); });
}

}  // namespace duvra::profile::output
