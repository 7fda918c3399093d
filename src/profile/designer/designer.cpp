/*
 * Opens the designer on a solved network and turns navigation into changes of `state` followed by
 * a drawing pass. Open and Reinitialise check the network, read the settings records when needed
 * and lay out the sheets; bands, selection and pan follow from that layout. The selection, zoom
 * and sheet methods work on the same state and on the session's engine tables, and they draw
 * through RunPass, which fills the display list or an output medium. The display list takes its
 * placement as a pass begins, so pan and zoom have to be set before it.
 */
#include "profile/designer/designer.h"

#include <algorithm>
#include <array>

#include "engine/branch_table.h"
#include "engine/cost.h"
#include "engine/hydraulics.h"
#include "engine/quick_solve.h"
#include "engine/self_cleansing.h"
#include "engine/sheet_layout.h"
#include "profile/designer/sheet_progress.h"
#include "profile/render/sheet_drawing.h"
#include "support/fixed_text.h"
#include "profile/render/key_plan.h"
#include "support/numbers.h"

namespace duvra::profile::designer {
namespace {

// Table-format rows that hold the designer's settings (settings records 26 to 28).
constexpr int kZoomRow = 25;
constexpr int kSheetingRow = 26;
constexpr int kKeyPlanRow = 27;

std::int16_t WholeNumber(double value) { return support::ClampToInt16(value); }

}  // namespace

const std::vector<std::string>& KeyHelpLines() {
  static const std::vector<std::string> lines = {
      "Right-click---->Select Line",
      "Mouse-drag---->Pan",
      "Press D----->DDF",
      "Press S----->SDF",
      "Press [0...9]----->Change  Step",
      "Alt+B----->Base Of Draw",
      "Alt +H ----->Prof Hight",
      "Alt+I----->Hydrulic Iformation",
      "Alt+T----->Profile Type",
      "F2----->DDF",
      "F3----->Slope+",
      "F4----->Slope -",
      "F5----->Zoom Out",
      "Space ----->Zoom In",
      "F6,7----->Cover",
      "F8----->Search",
      "F9, Alt+F9----->Lateral",
  };
  return lines;
}

// The session and the feedback are held by reference, so both must outlive the designer.
Designer::Designer(session::Session& session, command::Feedback& feedback,
                   model::ProgramFolders folders)
    : session_(session), feedback_(feedback), folders_(std::move(folders)) {}

// The line count is tested first, so an empty network gets its own message instead of the one for
// an unsolved network. A solve state other than 2 counts as not solved.
bool Designer::CanShow() {
  if (session_.network.lineCount <= 0) {
    feedback_.ShowMessage("There is no network to show: load and solve a network first.");
    return false;
  }
  if (session_.engine.solveState != 2) {
    feedback_.ShowMessage(engine::NotSolvedMessage(session_.network));
    return false;
  }
  return true;
}

bool Designer::Open() {
  if (!CanShow()) return false;
  const bool first = !initialised_;
  if (first) Initialise();
  // The stored sheet length is chosen as by a click when it is not the one shown (at the first
  // opening any but "700m"): that click initialises the designer again and sets the Zoom2
  // preset's bar value to 100, whatever record 26 holds.
  const std::int16_t stored = StoredSheetLength();
  // A first opening has just run Initialise, so only a later one repeats it here. With option 2
  // stored and 0 shown, the designer takes over 2; the next opening finds 2 on both sides and
  // keeps the user's state.
  if (stored != shownLengthOption_) {
    if (!first) Initialise();
    state.zoom2Scale = 100;
    shownLengthOption_ = stored;
  }
  RebuildSheeting();
  return true;
}

bool Designer::Reinitialise() {
  if (!CanShow()) return false;
  Initialise();
  // Taking over the length just read keeps the next Open from seeing a change and initialising
  // again. Unlike Open, this leaves the Zoom2 preset as its record gives it.
  shownLengthOption_ = state.sheetLengthOption;
  RebuildSheeting();
  return true;
}

// Reads the file afresh, because the record may have changed since the last opening. If the file
// cannot be read or is too short to hold the row, the session's present row answers instead. The
// option sits in the row's colour field.
std::int16_t Designer::StoredSheetLength() {
  const model::SettingsFileRead read =
      model::ReadSettingsSlots(session_.panel.settingsPath, folders_, 0);
  if (read.image && read.image->SlotCount() >= kSheetingRow + model::kFirstStyleSlot) {
    session_.settings.styleRows[kSheetingRow] = read.image->ReadStyleRow(kSheetingRow);
  }
  return WholeNumber(session_.settings.styleRows[kSheetingRow].colour);
}

// Resets the whole state, bands and selection included, so RebuildSheeting has to follow before
// anything is drawn. The records are read first because the layout type comes from them: a stored
// 7 gives layout type 3, while state.sheetLengthOption stays 7.
void Designer::Initialise() {
  state = DesignerState{};
  ReadDesignerRecords();
  // The stored sheet length drives the layout, and the initialisation orders by lateral.
  session_.settings.sheetLayoutType = std::clamp<std::int16_t>(state.sheetLengthOption, 0, 3);
  {
    engine::EngineContext ctx = session_.Engine(feedback_);
    engine::OrderBranchesByLateral(ctx);
  }
  initialised_ = true;
}

void Designer::ReadDesignerRecords() {
  auto& rows = session_.settings.styleRows;
  const model::SettingsFileRead read =
      model::ReadSettingsSlots(session_.panel.settingsPath, folders_, 0);
  if (read.image) {
    for (int row : {kZoomRow, kSheetingRow, kKeyPlanRow}) {
      // A shorter file may lack the later rows; a row it does not hold keeps the session's value.
      if (read.image->SlotCount() >= row + model::kFirstStyleSlot) {
        rows[static_cast<size_t>(row)] = read.image->ReadStyleRow(row);
      }
    }
  }
  // These rows reuse the table-format fields for other values: in the zoom row, vSpace and
  // alignment hold the Zoom1 bar value and pan, divideLength and rowLocate those of Zoom2.
  // SetZoom1Preset and SetZoom2Preset write the same fields, so reading and writing must change
  // together.
  const model::StyleRow& zoom = rows[kZoomRow];
  const model::StyleRow& sheeting = rows[kSheetingRow];
  const model::StyleRow& keyPlan = rows[kKeyPlanRow];

  state.sheetLengthOption = WholeNumber(sheeting.colour);
  state.shownFirstSheet = WholeNumber(support::Val(session_.criteria.firstSheetNumber));
  state.editStep = 1;
  state.tableStep = -1;
  state.zoom1Scale = zoom.vSpace;
  state.zoom2Scale = zoom.divideLength;
  state.zoom1PanY = zoom.alignment;
  state.zoom2PanY = support::Val(zoom.rowLocate.Text());

  state.keyPlanInsertX = keyPlan.hSpace.Trimmed();
  state.keyPlanInsertY = keyPlan.rowLocate.Trimmed();
  // Both limits are exclusive: a height equal to either one is replaced by the default, as is one
  // outside them. A height that is kept stays as the text in the record, trimmed.
  const double planHeight = support::Val(keyPlan.textHeight.Text());
  state.planHeightText =
      planHeight > render::kPlanHeightKeptAbove && planHeight < render::kPlanHeightKeptBelow
          ? keyPlan.textHeight.Trimmed()
          : std::to_string(render::kDefaultPlanHeight);
  state.keyPlanHeight = WholeNumber(support::Val(state.planHeightText));

  const double storedIndex = keyPlan.colour;
  constexpr int kLastKept = static_cast<int>(render::kLastKeptScaleIndex);
  int index = storedIndex >= kLastKept + 1
                  ? kLastKept
                  : std::max(0, static_cast<int>(WholeNumber(storedIndex)));
  state.keyPlanScale = render::kKeyPlanScales[static_cast<size_t>(index)];
  state.planDraw = support::Val(keyPlan.visible.Text()) != 0;
  // An index that had to be changed goes back to the file, so the record and the scale in use
  // agree. A stored -3 becomes 0 and is written; a stored 2 within the table is left alone.
  if (static_cast<double>(index) != storedIndex) {
    rows[kKeyPlanRow].colour = static_cast<float>(index);
    WriteRecord(kKeyPlanRow);
  }
}

// An empty message means the row was saved. After a failure the session's row keeps the new value
// and the user sees the message.
void Designer::WriteRecord(int row) {
  const model::StyleRow value = session_.settings.styleRows[static_cast<size_t>(row)];
  const std::string message = model::SaveSettingsSlots(
      session_.panel.settingsPath, folders_,
      [&](model::SettingsImage& image) { image.WriteStyleRow(row, value); });
  if (!message.empty()) feedback_.ShowMessage(message);
}

void Designer::RebuildSheeting() {
  engine::EngineContext ctx = session_.Engine(feedback_);
  // The layout comes first because the sheet count, the sheet list and the bands below are all
  // read from its result.
  engine::LayOutProfileSheets(ctx, 0);
  sheetList_.clear();
  for (std::int32_t i = 0; i < session_.engine.sheetCount; ++i) {
    // With 5 as the first number and three sheets the list reads 5, 6, 7, while currentSheet goes
    // on counting from 0. The sum is made in long long so that it cannot overflow.
    sheetList_.push_back(support::NumberText(static_cast<long long>(i) + state.shownFirstSheet));
  }
  state.monoSheet = session_.settings.styleRows[kSheetingRow].divideLength == 1.0f;
  state.currentSheet = 0;
  LoadSheetBands();
  state.panY = 60;
  state.panX = 0;
  state.tableStep = -1;
  state.profileType = 1;
  // LoadSheetBands has already selected a line, but with the table step of the previous view and a
  // band 2 base of 22. This call repeats it at step -1 with 48, giving a base of 40.2 for band 1
  // or 44 for band 2, and the anchor is taken from that.
  SelectFirstLine(48);
  state.viewAnchorY = state.bandBaseY;

  // Plan extents of all lines in profile order, from the first line's point, widened by 10.
  const auto& network = session_.network;
  const auto& links = session_.engine.links;
  bool first = true;
  for (std::int32_t k = 1; k <= network.lineCount && static_cast<size_t>(k) < links.size(); ++k) {
    const std::int32_t line = links[static_cast<size_t>(k)].profileLine;
    if (line < 1 || line > network.lineCount) continue;
    const model::SewerLine& l = network.sewerLines[static_cast<size_t>(line)];
    // The first usable line sets all four limits; starting from zero would stretch the extents to
    // the drawing's origin.
    if (first) {
      state.planMinX = state.planMaxX = l.x1;
      state.planMinY = state.planMaxY = l.y1;
      first = false;
    }
    state.planMinX = std::min({state.planMinX, static_cast<double>(l.x1), double{l.x2}});
    state.planMaxX = std::max({state.planMaxX, static_cast<double>(l.x1), double{l.x2}});
    state.planMinY = std::min({state.planMinY, static_cast<double>(l.y1), double{l.y2}});
    state.planMaxY = std::max({state.planMaxY, static_cast<double>(l.y1), double{l.y2}});
  }
  state.planMinX -= 10;
  state.planMinY -= 10;
  state.planMaxX += 10;
  state.planMaxY += 10;
  // The scale divides in the next two lines, so a zero must be replaced before them. At scale 400,
  // a planMinX of 4000 and an insertion X of 2 give keyPlanX = 4000 / 400 - 2 = 8.
  if (state.keyPlanScale == 0) state.keyPlanScale = 400;
  state.keyPlanX = state.planMinX / state.keyPlanScale - support::Val(state.keyPlanInsertX);
  state.keyPlanY = state.planMinY / state.keyPlanScale - support::Val(state.keyPlanInsertY);

  ShowSelectedBand();
  zoomValue_ = -1;  // the bar is set anew: its change draws the sheet
  SetZoom(30);
}

void Designer::ShowSelectedBand() {
  // The opening pan shows the sheet from level 60 down; a first band drawn higher (its base at
  // 66.2 under the key plan) would show only the foot of its table.
  const double base = render::BandBaseY(state, state.selBand);
  // This can raise panY but not lower it: a base of 66.2 gives 78.2, while a base of 40.2 gives
  // 52.2 and leaves the opening 60.
  state.panY = std::max(state.panY, base + kOpeningBandHeadroom);
}

// The bands are cleared first, so a sheet index outside the spans leaves both at 0, which the
// selection code reads as "no such band". It sets no pan and draws nothing; that is left to the
// caller.
void Designer::LoadSheetBands() {
  state.band1Low = state.band1High = state.band2Low = state.band2High = 0;
  const auto& spans = session_.engine.sheetSpans;
  if (state.currentSheet >= 0 && static_cast<size_t>(state.currentSheet) < spans.size()) {
    const engine::SheetSpan& span = spans[static_cast<size_t>(state.currentSheet)];
    state.band1Low = span.bandAFirst;
    state.band1High = span.bandALast;
    state.band2Low = span.bandBFirst;
    state.band2High = span.bandBLast;
    state.sheetExtra = span.sheetNo;
  }
  state.selBand = 1;
  state.viewAnchorY = 56;
  SelectFirstLine(22);
}

void Designer::SelectFirstLine(double band2Base) {
  if (state.band1Low > 0) {
    state.selHigh = state.band1High;
    state.selBand = 1;
    state.bandBaseY = static_cast<float>(state.tableStep * 8 + 48.2);
  } else {
    state.selHigh = state.band2High;
    state.selBand = 2;
    state.bandBaseY = static_cast<float>(state.tableStep * 4 + band2Base);
  }
  state.selLow = state.selHigh;
}

// An index outside the sheets is ignored. Pan and zoom are left alone, so the new sheet appears in
// the same view unless its pass moves the anchor.
void Designer::ChooseSheet(int index) {
  if (index < 0 || index >= session_.engine.sheetCount) return;
  state.currentSheet = static_cast<std::int16_t>(index);
  LoadSheetBands();
  Redraw();
}

void Designer::SetZoom(int value) {
  value = std::clamp(value, 0, 100);
  // An unchanged value draws nothing, so a caller that has altered the pan must call Redraw
  // itself.
  if (value == zoomValue_) return;
  zoomValue_ = value;
  // The lowest zoom also brings the view home, replacing any pan the caller set before.
  if (value == 0) {
    state.panY = state.viewAnchorY + 4;
    state.panX = 0;
  }
  Redraw();
}

// The preset's pan is stored as a distance from the view anchor, so it fits bands at different
// heights. With the anchor at 56 and a stored -4, panY becomes 60. The closing Redraw is needed
// when the bar already stands at the preset, since SetZoom then returns early.
void Designer::GoToZoom1() {
  state.panY = state.viewAnchorY - state.zoom1PanY;
  SetZoom(support::ClampToInt32(state.zoom1Scale));
  Redraw();
}

void Designer::GoToZoom2() {
  state.panX = 0;
  // At sheet scale 0.5 the pan is measured from a fixed 56 instead of from the selected band's
  // anchor.
  const double anchor = session_.engine.sheetScale == 0.5 ? 56.0 : state.viewAnchorY;
  state.panY = anchor - state.zoom2PanY;
  SetZoom(support::ClampToInt32(state.zoom2Scale));
  Redraw();
}

// The reverse of GoToZoom1: with the anchor at 56 and panY at 60 it stores -4, from which
// GoToZoom1 gets 60 again.
void Designer::SetZoom1Preset() {
  state.zoom1Scale = static_cast<float>(zoomValue_);
  state.zoom1PanY = static_cast<float>(state.viewAnchorY - state.panY);
  model::StyleRow& row = session_.settings.styleRows[kZoomRow];
  row.vSpace = state.zoom1Scale;
  row.alignment = state.zoom1PanY;
  WriteRecord(kZoomRow);
}

void Designer::SetZoom2Preset() {
  state.zoom2Scale = static_cast<float>(zoomValue_);
  state.zoom2PanY = state.viewAnchorY - state.panY;
  model::StyleRow& row = session_.settings.styleRows[kZoomRow];
  row.divideLength = state.zoom2Scale;
  // This pan is kept as text, unlike Zoom1's, and ReadDesignerRecords turns it back into a number.
  // Until then the state holds the unshortened value.
  row.rowLocate = support::FitText(support::NumberText(state.zoom2PanY), 7);
  WriteRecord(kZoomRow);
}

// Goes from a place in the profile order to the line there and then to that line's plot X. A
// position or line outside the tables gives 0, not a read past their end.
double Designer::PlotXAt(std::int32_t position) const {
  const auto& links = session_.engine.links;
  if (position < 0 || static_cast<size_t>(position) >= links.size()) return 0.0;
  const std::int32_t line = links[static_cast<size_t>(position)].profileLine;
  const auto& results = session_.engine.results;
  if (line < 1 || static_cast<size_t>(line) >= results.size()) return 0.0;
  return results[static_cast<size_t>(line)].plotX;
}

void Designer::ZoomToSelection() {
  // The view starts 9 sheet units before the selected line: a plot X of 120 gives a panX of 111.
  state.panX = PlotXAt(state.selHigh) - 9;
  state.panY = state.viewAnchorY - state.zoom1PanY;
  const int preset = support::ClampToInt32(state.zoom1Scale);
  // At the preset already, SetZoom would return without drawing, so this pass takes the place of
  // the one it would have made.
  if (zoomValue_ == preset) Redraw();
  SetZoom(preset);
  Redraw();
}

// Steps to the next lower position, and from a band's low end to the high end of the other band,
// or of the same band when there is no other. With band 1 at 10 to 14 and band 2 at 5 to 9,
// position 10 is followed by 9 in band 2, and 5 by 14 in band 1. A selection of several lines
// shrinks to one.
void Designer::NextSelection() {
  DesignerState& s = state;
  if ((s.selBand == 1 && s.selHigh >= s.band1Low) || (s.selBand == 2 && s.selHigh >= s.band2Low)) {
    s.selHigh -= 1;
    s.selLow = s.selHigh;
  }
  if (s.selBand == 1 && s.selHigh < s.band1Low && s.band2High > 0) {
    s.selHigh = s.band2High;
    s.selBand = 2;
    // The anchor has to move with the band, because ZoomToSelection measures its pan from it; at
    // table step -1 it becomes 18 here and 40.2 for band 1.
    s.viewAnchorY = s.tableStep * 4 + 22;
    s.selLow = s.selHigh;
  }
  if (s.selBand == 2 && s.selHigh < s.band2Low && s.band1High > 0) {
    s.selHigh = s.band1High;
    s.selBand = 1;
    s.viewAnchorY = s.tableStep * 8 + 48.2;
    s.selLow = s.selHigh;
  }
  // Band 1 is absent, so band 2 starts over at its own high end; the next test does the same for
  // band 1 alone. Band 1 at 1 to 3 goes from 1 back to 3.
  if (s.selBand == 2 && s.selHigh < s.band2Low && s.band1Low == 0) {
    s.selHigh = s.band2High;
    s.selLow = s.selHigh;
  }
  if (s.selBand == 1 && s.selHigh < s.band1Low && s.band2High == 0) {
    s.selHigh = s.band1High;
    s.selLow = s.selHigh;
  }
  ZoomToSelection();
}

// The mirror of NextSelection: it steps up, and past a band's high end it enters the other band at
// its low end. With the same bands, 9 in band 2 is followed by 10 in band 1, and 14 by 5. A lone
// band at 1 to 3 goes from 3 to 1.
void Designer::PreviousSelection() {
  DesignerState& s = state;
  if ((s.selBand == 2 && s.selHigh <= s.band2High) ||
      (s.selBand == 1 && s.selHigh <= s.band1High)) {
    s.selHigh += 1;
    s.selLow = s.selHigh;
  }
  if (s.selBand == 1 && s.selHigh > s.band1High && s.band2Low > 0) {
    s.selHigh = s.band2Low;
    s.selBand = 2;
    s.viewAnchorY = s.tableStep * 4 + 22;
    s.selLow = s.selHigh;
  }
  if (s.selBand == 2 && s.selHigh > s.band2High && s.band1Low > 0) {
    s.selHigh = s.band1Low;
    s.selBand = 1;
    s.viewAnchorY = s.tableStep * 8 + 48.2;
    s.selLow = s.selHigh;
  }
  if (s.selBand == 2 && s.selHigh > s.band2High && s.band1Low == 0) {
    s.selHigh = s.band2Low;
    s.selLow = s.selHigh;
  }
  if (s.selBand == 1 && s.selHigh > s.band1High && s.band2Low == 0) {
    s.selHigh = s.band1Low;
    s.selLow = s.selHigh;
  }
  ZoomToSelection();
}

// Extends the selection by one position at its low end, as long as the line there is the main
// upstream line of the line it flows into. A lateral therefore does not grow into the line it
// joins.
void Designer::GrowSelection() {
  const auto& links = session_.engine.links;
  auto link = [&](std::int32_t i) -> const engine::LineLink* {
    return i >= 0 && static_cast<size_t>(i) < links.size() ? &links[static_cast<size_t>(i)]
                                                           : nullptr;
  };
  const engine::LineLink* at = link(state.selLow);
  if (at == nullptr) return;
  const std::int32_t line = at->profileLine;
  // The links table is read in two ways: profileLine by position in the profile order, but
  // downLine and mainUpLine by line number. Mixing up the two indexes would still find an entry,
  // but of another line.
  const engine::LineLink* own = link(line);
  if (line < 1 || own == nullptr || own->downLine < 1) return;
  const engine::LineLink* down = link(own->downLine);
  if (down != nullptr && down->mainUpLine == line && state.selLow > 1) {
    state.selLow -= 1;
    Redraw();
  }
}

// Gives back one position at the low end; selHigh stays fixed, and a selection of one line does
// not shrink further.
void Designer::ShrinkSelection() {
  const auto& links = session_.engine.links;
  if (state.selLow >= state.selHigh || state.selLow < 0 ||
      static_cast<size_t>(state.selLow) >= links.size()) {
    return;
  }
  const std::int32_t line = links[static_cast<size_t>(state.selLow)].profileLine;
  if (line < 1 || static_cast<size_t>(line) >= links.size()) return;
  if (links[static_cast<size_t>(line)].mainUpLine != 0) {
    state.selLow += 1;
    Redraw();
  }
}

// Runs from 1 to 10 and then starts over: 9 gives 10, and 10 gives 1.
void Designer::ClickStep() { state.editStep = state.editStep > 9 ? 1 : state.editStep + 1; }

void Designer::FindSheet(std::int32_t line) {
  const auto& network = session_.network;
  const auto& engine = session_.engine;
  if (line < 1 || line > network.lineCount || static_cast<size_t>(line) >= engine.results.size()) {
    return;
  }
  state.currentSheet =
      support::ClampToInt16(engine.results[static_cast<size_t>(line)].sheetSpanIndex);
  // This also selects the sheet's first line, which remains the selection if the search below
  // finds nothing; hitPosition then ends at 0.
  LoadSheetBands();
  const std::string name = network.sewerLines[static_cast<size_t>(line)].fromManhole.Trimmed();
  // The search runs down from the sheet's highest position, so that a sheet of band 1 alone is
  // searched too.
  for (state.hitPosition = std::max(state.band1High, state.band2High); state.hitPosition >= 1;
       --state.hitPosition) {
    if (static_cast<size_t>(state.hitPosition) >= engine.links.size()) continue;
    const std::int32_t at = engine.links[static_cast<size_t>(state.hitPosition)].profileLine;
    if (at < 1 || at > network.lineCount) continue;
    // The match is by upstream manhole name, not by line number, so the highest position with that
    // name is taken.
    if (network.sewerLines[static_cast<size_t>(at)].fromManhole.Trimmed() == name) {
      state.selHigh = state.selLow = state.hitPosition;
      break;
    }
  }
  state.panX = PlotXAt(state.selHigh) - 9;
  state.panY = state.viewAnchorY - state.zoom1PanY;
  // The layout pass works out the stations of the newly chosen sheet, so that ZoomToSelection,
  // which sets the pan again, reads plot positions that belong to it.
  LayOut();
  ZoomToSelection();
}

void Designer::Redraw() { RunPass(render::PlotMode::Screen, {}); }

void Designer::LayOut() { RunPass(render::PlotMode::None, {}); }

void Designer::DrawOutput(render::PlotMode mode, const OutputMedia& media) { RunPass(mode, media); }

// All drawing comes through here, so the screen, the DXF file and the paper space show the same
// sheet from the same state. The lambdas below hold `ctx` by reference, so it must stay alive
// until the pass has run.
void Designer::RunPass(render::PlotMode mode, const OutputMedia& media) {
  // An output pass leaves the screen's picture as it was: what it sends to the screen (the
  // flag texts) goes to a list of its own.
  const bool onScreen = mode <= render::PlotMode::Screen;
  // At bar value 30 the view is (50 * 30 + 600) / 35 = 60 sheet units high.
  render::ScreenList outputScreen(
      render::ScreenPlacement{state.panX, state.panY, ViewHeightUnits()});
  if (onScreen) {
    // A screen pass starts from an empty list; after LayOut it stays without a picture until the
    // next Redraw.
    screen_ =
        render::ScreenList(render::ScreenPlacement{state.panX, state.panY, ViewHeightUnits()});
  }
  render::Plotter plotter(
      render::PlotTargets{onScreen ? &screen_ : &outputScreen, media.dxf, media.paper});
  engine::EngineContext ctx = session_.Engine(feedback_);
  render::SheetDrawing drawing;
  drawing.screenViewHeight = ScaleHeight();
  drawing.UsePackagesOf(session_.drawing, session_.network);
  drawing.flowRatio = [&ctx](double q, std::int32_t line) {
    return engine::ComputeFlowRatio(ctx, q, line);
  };
  drawing.selfCleansingSlope = [&ctx](std::int32_t line) {
    return engine::ComputeSelfCleansingSlope(ctx, line);
  };
  ProgressHeldFeedback progressHeld(feedback_);
  command::Feedback& passFeedback =
      progressHeld_ ? static_cast<command::Feedback&>(progressHeld) : feedback_;
  const auto lineCost = [&ctx](std::int32_t line) {
    return engine::ComputeLineCost(ctx, line, engine::CostKind::Total);
  };
  render::SheetPass pass(state, mode,
                         render::SheetPassData{.network = session_.network,
                                               .engine = session_.engine,
                                               .settings = session_.settings,
                                               .lineCost = lineCost,
                                               .planLineEnds = {},
                                               .prepareBlocks = media.prepareBlocks,
                                               .fromWorkbook = session_.panel.excelMode != 0,
                                               .systemType = session_.panel.systemType},
                         plotter, passFeedback, &drawing);
  // The mode is set just for the length of the run, so that CurrentPlotMode answers Screen again
  // between passes.
  plotMode_ = mode;
  lastPass_ = pass.Run();
  plotMode_ = render::PlotMode::Screen;
  ++passCount_;
  // The anchor changes only if the pass set one; the next preset or selection step then measures
  // its pan from the new value.
  if (lastPass_.viewAnchorSet) state.viewAnchorY = lastPass_.viewAnchorY;
}

}  // namespace duvra::profile::designer
