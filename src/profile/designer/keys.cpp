/*
 * Turns key codes and mouse events into changes of the shared DesignerState, design edits and
 * moves between sheets or lines. KeyDown handles the step digits and Ctrl+M itself, then tries
 * NavigationKey, EditKey and DisplayKey in turn; PreviewKeyDown intercepts a few keys and passes
 * the rest to KeyDown. The mouse works in pairs: MouseDown stores the drag start from which
 * MouseUp or PreviewMouseUp measures. Profile positions and line numbers are different indexes:
 * the selection holds positions, and links[position].profileLine gives the line drawn there.
 */
#include "profile/designer/keys.h"

#include "profile/render/station_layout.h"
#include "support/numbers.h"

namespace duvra::profile::designer {

// Only references are kept, so the designer, the edits and the session must outlive the key map.
KeyMap::KeyMap(Designer& designer, DesignEdits& edits, session::Session& session)
    : designer_(designer), edits_(edits), session_(session) {}

float KeyMap::CurrentLength() const {
  const std::int32_t line = edits_.CurrentLine();
  return line == 0 ? 0.0f : session_.network.sewerLines[static_cast<size_t>(line)].length;
}

void KeyMap::KeyDown(int& keyCode, int shift) {
  DesignerState& s = designer_.state;
  const int code = keyCode;
  // Digits set the step whatever the modifiers are. 0 stands for 10, so the step runs 1..10 and
  // never becomes zero: code 53 gives 5, code 48 gives 10.
  if (code >= key::kDigit0 && code <= key::kDigit0 + 9) {
    s.editStep = static_cast<std::int16_t>(code == key::kDigit0 ? 10 : code - key::kDigit0);
    return;
  }
  if (code >= key::kKeypad0 && code <= key::kKeypad0 + 9) {
    s.editStep = static_cast<std::int16_t>(code == key::kKeypad0 ? 10 : code - key::kKeypad0);
    return;
  }
  if (code == 'M' && shift == key::kCtrl) {
    keyCode = 0;
    edits_.MeanSlope();
    return;
  }
  // A true result means the key is claimed, even if it changed nothing, and the later groups are
  // not tried.
  if (NavigationKey(code, shift) || EditKey(code, shift)) return;
  DisplayKey(code, shift);  // Esc and every other key: nothing
}

bool KeyMap::NavigationKey(int code, int shift) {
  DesignerState& s = designer_.state;
  switch (code) {
    case key::kTab:
      if (shift == 0) designer_.NextSelection();
      if (shift == key::kShift) designer_.PreviousSelection();
      return true;
    case key::kPageUp:
      // Sheets count from 0, so paging stops at 0 and at SheetCount() - 1 instead of wrapping
      // round.
      if (s.currentSheet >= 1) designer_.ChooseSheet(s.currentSheet - 1);
      return true;
    case key::kPageDown:
      if (s.currentSheet < designer_.SheetCount() - 1) designer_.ChooseSheet(s.currentSheet + 1);
      return true;
    case key::kUp:
    case key::kDown:
      // The view's top edge lies at profile height panY (see HitTest), so lowering panY moves the
      // picture up.
      s.panY += code == key::kUp ? -s.editStep : s.editStep;
      designer_.Redraw();
      return true;
    case key::kRight:
    case key::kLeft: PanAlong(code == key::kRight, shift == key::kCtrl); return true;
    case key::kSpace: designer_.ZoomToSelection(); return true;
    case key::kF5: designer_.GoToZoom2(); return true;
    case key::kF8:
      // An empty std::function throws when called, so F8 is claimed but does nothing until a
      // handler is set.
      if (openSearch) openSearch();
      return true;
    case key::kF9:
      if (shift == 0) LateralJump(false);
      if (shift == key::kAlt) LateralJump(true);
      return true;
    default: return false;
  }
}

void KeyMap::PanAlong(bool right, bool withSelection) {
  DesignerState& s = designer_.state;
  // Read before the selection changes, so the pan uses the length of the line that was current
  // when the key arrived.
  const float length = CurrentLength();
  if (right) {
    s.panX -= s.editStep;
    designer_.Redraw();
    if (withSelection) {
      // Ten units of line length take one sheet unit across, as in HitTest: a line of length 250
      // shifts the view by 25.
      s.panX += length / 10.0;
      designer_.GrowSelection();
    }
    return;
  }
  s.panX += s.editStep;
  designer_.Redraw();
  // A selection of one line cannot shrink; Ctrl+Left then only pans by the step.
  if (withSelection && s.selHigh > s.selLow) {
    s.panX -= length / 10.0;
    designer_.ShrinkSelection();
  }
}

bool KeyMap::EditKey(int code, int shift) {
  const EditPanelValues& panel = edits_.panel;
  const bool shifted = shift == key::kShift;
  switch (code) {
    case key::kF2:
      if (shift == key::kAlt) {
        edits_.DesignKeySmaller();
      } else {
        edits_.DesignKeyLarger();
      }
      return true;
    case key::kF3:
    case key::kF4: {
      // F3 steps down and F4 up by one, starting from the value the panel holds now.
      const int by = code == key::kF3 ? -1 : 1;
      if (shifted) {
        edits_.SetSlopeFine(panel.slopeFine + by);
      } else {
        edits_.SetSlopeCoarse(panel.slopeCoarse + by);
      }
      return true;
    }
    case key::kF6:
    case key::kF7: {
      const int by = code == key::kF6 ? -1 : 1;
      // Shift works the other way round here than for the slope: plain F6 and F7 change the fine
      // cover value, with Shift the coarse one.
      if (shifted) {
        edits_.SetCoverCoarse(panel.coverCoarse + by);
      } else {
        edits_.SetCoverFine(panel.coverFine + by);
      }
      return true;
    }
    case 'S': edits_.ToggleSdf(); return true;
    case 'D': edits_.ToggleDdf(); return true;
    default: return false;
  }
}

void KeyMap::DisplayKey(int code, int shift) {
  DesignerState& s = designer_.state;
  const bool alt = shift == key::kAlt;
  switch (code) {
    case 'H':
      if (alt) RaiseTable(8);
      break;
    case 'I':
      if (alt) {
        s.showHydraulics = s.showHydraulics == 1 ? 0 : 1;
        designer_.Redraw();
      }
      break;
    case 'L':
      s.levelMode = s.levelMode == 0 ? 1 : 0;
      designer_.Redraw();
      break;
    case 'R':
      if (alt) s.showSheetRefs = !s.showSheetRefs;
      designer_.Redraw();
      break;
    case 'B':
      // The limit grows with the table height: step -1 allows offsets up to 8, step 8 up to 44. An
      // offset left above the limit after the step drops restarts at -2 on the next press.
      if (alt) LowerTable(s.tableStep * 4 + 12, -2);
      break;
    case 'T':
      if (alt) {
        s.profileType = s.profileType == 2 ? 1 : 2;
        // The height step starts again at its lowest value when the profile type changes.
        s.tableStep = -1;
        designer_.Redraw();
      }
      break;
    default: break;
  }
}

void KeyMap::RaiseTable(int highest) {
  DesignerState& s = designer_.state;
  s.tableStep = static_cast<std::int16_t>(s.tableStep >= highest ? -1 : s.tableStep + 1);
  // The anchor is computed from the new step, so the step must be set first. Going from 3 to 4
  // gives 38 in band 2 and 80.2 otherwise; wrapping to -1 gives 18 and 40.2.
  s.viewAnchorY = s.selBand == 2 ? s.tableStep * 4 + 22 : s.tableStep * 8 + 48.2;
  designer_.Redraw();
}

void KeyMap::LowerTable(int highest, int restart) {
  const std::int32_t line = edits_.CurrentLine();
  auto& links = session_.engine.links;
  auto& branches = session_.engine.branches;
  // The offset belongs to the branch, so lines with the same branchNo share it. Without a valid
  // line or branch nothing is changed, but the view is still redrawn.
  if (line > 0 && static_cast<size_t>(line) < links.size()) {
    const std::int32_t b = links[static_cast<size_t>(line)].branchNo;
    if (b > 0 && static_cast<size_t>(b) < branches.size()) {
      std::int32_t& offset = branches[static_cast<size_t>(b)].tableOffset;
      offset = offset < highest ? offset + 1 : restart;
    }
  }
  designer_.Redraw();
}

void KeyMap::LateralJump(bool other) {
  const auto& links = session_.engine.links;
  const std::int32_t at = designer_.state.selLow;
  if (at < 1 || static_cast<size_t>(at) >= links.size()) return;
  // links is read twice with different meanings: first by position to find the line drawn there,
  // then by line number to find its neighbours.
  const std::int32_t line = links[static_cast<size_t>(at)].profileLine;
  if (line < 1 || static_cast<size_t>(line) >= links.size()) return;
  const engine::LineLink& l = links[static_cast<size_t>(line)];
  std::int32_t target = 0;
  if (other) {
    // Without a side line the jump falls back to the main line upstream, or for plain F9 to the
    // line downstream; 0 means there is none and the view stays.
    target = l.sideLine2 != 0 ? l.sideLine2 : l.mainUpLine;
  } else {
    target = l.sideLine1 != 0 ? l.sideLine1 : l.downLine;
  }
  if (target != 0) designer_.FindSheet(target);
}

// Reverses the view's pan to get profile coordinates, picks the band by height and looks for the
// line whose horizontal span holds the pointer. A miss leaves the selection as it was.
void KeyMap::HitTest(double x, double y) {
  DesignerState& s = designer_.state;
  const double profileX = x + s.panX;
  const double profileY = s.panY - y;
  std::int32_t low = 0;
  // With high below low the search loop does not run, which is the result when the pointer is at
  // 30 or lower and the sheet has no second band.
  std::int32_t high = -1;
  std::int16_t band = 0;
  if (profileY > 30) {
    low = s.band1Low;
    high = s.band1High;
    band = 1;
  } else if (s.band2Low > 0) {
    low = s.band2Low;
    high = s.band2High;
    band = 2;
  }
  const auto& links = session_.engine.links;
  const auto& results = session_.engine.results;
  for (std::int32_t k = std::max(low, 1); k <= high; ++k) {
    if (static_cast<size_t>(k) >= links.size()) break;
    const std::int32_t line = links[static_cast<size_t>(k)].profileLine;
    if (line < 1 || line > session_.network.lineCount ||
        static_cast<size_t>(line) >= results.size()) {
      continue;
    }
    const double plotX = results[static_cast<size_t>(line)].plotX;
    const double length = session_.network.sewerLines[static_cast<size_t>(line)].length;
    // Both ends are excluded: plotX 40 with length 250 is hit between 40 and 65, but not at either
    // value. The loop runs on after a hit, so the highest matching position wins.
    if (plotX < profileX && profileX < plotX + length / 10.0) {
      s.selHigh = s.selLow = s.hitPosition = k;
      s.selBand = band;
    }
  }
}

void KeyMap::MouseDown(int button, int /*shift*/, double x, double y) {
  // The hit test uses the pan as it stands at the press; the redraw comes with the release.
  if (button == kRightButton) HitTest(x, y);
  dragStartX = x;
  dragStartY = y;
}

void KeyMap::MouseUp(int /*button*/, int /*shift*/, double x, double y) {
  DesignerState& s = designer_.state;
  if (s.trackMode) {
    const double dx = support::RoundHalfEven(x - dragStartX);
    const double dy = support::RoundHalfEven(y - dragStartY);
    s.keyPlanInsertX = support::NumberText(support::Val(s.keyPlanInsertX) + dx);
    // Mouse y grows downwards while the insertion point's y grows upwards, hence the minus: a drag
    // 3 units down lowers the text value by 3.
    s.keyPlanInsertY = support::NumberText(support::Val(s.keyPlanInsertY) - dy);
    // The key plan follows its new insertion point at once.
    if (s.keyPlanScale == 0) s.keyPlanScale = 100;
    // Plan minimum 5000 at scale 100 with insertion point 10 gives 40. The insertion texts must
    // already hold their new values here.
    s.keyPlanX = s.planMinX / s.keyPlanScale - support::Val(s.keyPlanInsertX);
    s.keyPlanY = s.planMinY / s.keyPlanScale - support::Val(s.keyPlanInsertY);
    trackLine = TrackLine{dragStartX, dragStartY, x, y, true};
    // Track mode lasts for one drag; the next release pans again and hides the track line.
    s.trackMode = false;
    if (keyPlanBoxesChanged) keyPlanBoxesChanged();
  } else {
    Pan(x, y);
  }
  designer_.Redraw();
}

// Shifts the pan so that the profile point under the pointer at the press is under it again at the
// release. Redrawing is left to the caller.
void KeyMap::Pan(double x, double y) {
  DesignerState& s = designer_.state;
  trackLine.shown = false;
  s.panY += y - dragStartY;
  s.panX -= x - dragStartX;
}

// --- The table-format frame's preview ---------------------------------------------------------

void KeyMap::PreviewKeyDown(int& keyCode, int shift) {
  switch (keyCode) {
    case key::kF8: return;
    case key::kF2:
      if (shift == key::kShift) {
        edits_.DesignKeySmallerWithoutRedesign();
      } else {
        edits_.DesignKeyLarger();
      }
      return;
    case key::kF9: SideLineJump(shift == key::kShift); return;
    case 'H':
      if (shift == key::kAlt) RaiseTable(4);
      return;
    case 'B':
      if (shift == key::kAlt) LowerTable(7, -1);
      return;
    // Keys handled above never reach KeyDown, so their meaning on the profile view does not apply
    // here.
    default: KeyDown(keyCode, shift);
  }
}

void KeyMap::PreviewMouseUp(int /*button*/, int /*shift*/, double x, double y) {
  Pan(x, y);
  designer_.Redraw();
}

void KeyMap::SideLineJump(bool second) {
  const auto& network = session_.network;
  const auto& engine = session_.engine;
  DesignerState& s = designer_.state;
  // Gives the line drawn at a position, or 0 if the position or its line is out of range, so
  // callers need only test for 0.
  auto lineAt = [&](std::int32_t position) -> std::int32_t {
    if (position < 1 || static_cast<size_t>(position) >= engine.links.size()) return 0;
    const std::int32_t line = engine.links[static_cast<size_t>(position)].profileLine;
    return line >= 1 && line <= network.lineCount && static_cast<size_t>(line) < engine.links.size()
               ? line
               : 0;
  };
  const std::int32_t line = lineAt(s.selLow);
  if (line == 0) return;
  const engine::LineLink& link = engine.links[static_cast<size_t>(line)];
  const std::int32_t target = second ? link.sideLine2 : link.sideLine1;
  if (target < 1 || target > network.lineCount ||
      static_cast<size_t>(target) >= engine.results.size()) {
    return;
  }
  const std::int32_t sheet =
      support::ClampToInt32(engine.results[static_cast<size_t>(target)].sheetSpanIndex);
  // Up to here each early return leaves the state untouched; from the next lines on the sheet is
  // switched, even if no matching position is found later.
  if (sheet < 0 || static_cast<size_t>(sheet) >= engine.sheetSpans.size()) return;
  const engine::SheetSpan& span = engine.sheetSpans[static_cast<size_t>(sheet)];
  s.currentSheet = static_cast<std::int16_t>(sheet);
  s.sheetExtra = span.sheetNo;
  s.band1Low = span.bandAFirst;
  s.band1High = span.bandALast;
  s.band2Low = span.bandBFirst;
  s.band2High = span.bandBLast;

  // The position that draws the side line's upstream manhole, in whichever band of the sheet
  // holds it; that band is laid out so that the zoom finds the position's station.
  const std::string name = network.sewerLines[static_cast<size_t>(target)].fromManhole.Trimmed();
  struct Band {
    std::int16_t number;
    std::int32_t high, low;
    double anchor;
  };
  // Band 1 is searched before band 2, each from its highest position down, and the first match
  // ends the search. The bounds are copied into the list before the loop starts.
  for (const Band& band :
       {Band{1, s.band1High, s.band1Low, 56.0}, Band{2, s.band2High, s.band2Low, 26.0}}) {
    // A band whose low position is below 1 holds no lines on this sheet.
    if (band.low < 1) continue;
    for (std::int32_t k = band.high; k >= band.low; --k) {
      const std::int32_t at = lineAt(k);
      // selLow still holds the position the jump started from, which is not accepted as its own
      // target.
      if (k == s.selLow || at == 0) continue;
      if (network.sewerLines[static_cast<size_t>(at)].fromManhole.Trimmed() != name) continue;
      s.selBand = band.number;
      s.viewAnchorY = band.anchor;
      s.hitPosition = s.selHigh = s.selLow = k;
      // The layout input reads the selection from the state, so the assignments above must come
      // first.
      render::LayOutBandStations(session_.network, session_.engine,
                                 render::StationLayoutInput{.upperPosition = band.high,
                                                            .lowerPosition = band.low,
                                                            .selHigh = s.selHigh,
                                                            .selLow = s.selLow,
                                                            .plotMode = designer_.CurrentPlotMode(),
                                                            .tableStep = s.tableStep,
                                                            .bandBaseY = s.bandBaseY});
      designer_.ZoomToSelection();
      return;
    }
  }
  // No position of the sheet starts at that manhole: the selection stays as it was.
  designer_.ZoomToSelection();
}

}  // namespace duvra::profile::designer
