/*
 * Turns actions on the edit panel into changes of the session's line records, has the engine
 * redesign from the current line where an edit calls for it, and refreshes the sheet and the
 * panel. A redesigning edit finds the current line, takes a snapshot, changes the records, then
 * calls Redesign and Redraw. The snapshot has to come before the first change, because a stopped
 * design is undone by writing it back. Line numbers start at 1, and 0 stands for no line. The
 * typed-text flags in `panel` decide whether a click or leaving a box applies it, and the last
 * scroll values turn bar positions into steps.
 */
#include "profile/designer/edits.h"

#include <algorithm>
#include <string_view>

#include "cad/command_undo.h"
#include "engine/branch_design.h"
#include "engine/design_keys.h"
#include "engine/self_cleansing.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::profile::designer {
namespace {

constexpr char kEnter = '\r';
constexpr char kSpace = ' ';
// The slope box refuses 500 per mille and more, the cover box 20 m and more.
constexpr double kSlopeLimit = 500.0;
constexpr double kCoverLimit = 20.0;

// Converts a to z only; other characters, accented letters included, come back unchanged.
char32_t UpperAscii(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }

}  // namespace

namespace flags {

// The field's characters are upper-cased but `letter` is not, so callers must pass a capital: 'S'
// finds both "S" and "s", while 's' would find nothing.
bool Has(const support::FixedText<7>& status, char32_t letter) {
  for (char32_t c : status.Chars()) {
    if (UpperAscii(c) == letter) return true;
  }
  return false;
}

// The letter is blanked rather than cut out, so the others keep their positions: removing S from
// "SD" leaves " D". A field without the letter is written back as it was.
void Remove(support::FixedText<7>& status, char32_t letter) {
  std::u32string text(status.Chars());
  for (char32_t& c : text) {
    if (UpperAscii(c) == letter) {
      c = U' ';
      break;
    }
  }
  status.Assign(std::u32string_view(text));
}

// With S and trimming, " D" becomes "SD"; with D and no trimming, " S" becomes "D S". Trimming
// uses up the blanks that Remove leaves at the front, so the remaining letters are not pushed
// towards the end of the field.
void Prefix(support::FixedText<7>& status, char32_t letter, bool trimLeading) {
  std::u32string text(status.Chars());
  // A field never written holds NULs: they read as blanks.
  for (char32_t& c : text) {
    if (c == U'\0') c = U' ';
  }
  if (trimLeading) {
    const size_t first = text.find_first_not_of(U' ');
    // A field of blanks has no first character to start from and becomes empty, so the result is
    // the letter alone.
    text = first == std::u32string::npos ? std::u32string() : text.substr(first);
  }
  std::u32string result(1, letter);
  // One letter and six characters fill the seven places of the field; a seventh old character
  // drops out.
  result += text.substr(0, 6);
  status.Assign(std::u32string_view(result));
}

}  // namespace flags

void RunAsCommandStep(session::Session& session, ui::Service& ui, std::string_view undoName,
                      const std::function<void()>& body) {
  // The two guards end in reverse order, also when `body` throws: the undo step closes first,
  // while the command scope is still in force.
  const ui::CommandScope scope(ui);
  const cad::CommandUndoStep undoStep(session.cad, std::string(undoName));
  ui.acquireKeyboard();
  body();
}

// Only references are kept, so the designer, the session and the feedback must outlive this
// object.
DesignEdits::DesignEdits(Designer& designer, session::Session& session, command::Feedback& feedback)
    : designer_(designer), session_(session), feedback_(feedback) {}

// The selection holds positions in the profile, not line numbers: `links` is read at the position
// for its profileLine, and that number is then checked against both the line count and the table
// size. Callers can therefore index sewerLines with a result other than 0.
std::int32_t DesignEdits::CurrentLine() const {
  const auto& links = session_.engine.links;
  const std::int32_t at = designer_.state.selHigh;
  if (at < 1 || static_cast<size_t>(at) >= links.size()) return 0;
  const std::int32_t line = links[static_cast<size_t>(at)].profileLine;
  if (line < 1 || line > session_.network.lineCount ||
      static_cast<size_t>(line) >= session_.network.sewerLines.size()) {
    return 0;
  }
  return line;
}

// Returns null for 0 as well, so handlers can pass CurrentLine() straight in and test only the
// pointer.
model::SewerLine* DesignEdits::Line(std::int32_t line) {
  if (line < 1 || line > session_.network.lineCount ||
      static_cast<size_t>(line) >= session_.network.sewerLines.size()) {
    return nullptr;
  }
  return &session_.network.sewerLines[static_cast<size_t>(line)];
}

// Looks up by line number, whereas CurrentLine and SelectedLines read the same table by profile
// position.
const engine::LineLink* DesignEdits::Link(std::int32_t line) const {
  const auto& links = session_.engine.links;
  if (line < 1 || static_cast<size_t>(line) >= links.size()) return nullptr;
  return &links[static_cast<size_t>(line)];
}

// The record holds the slope as a ratio, the box shows per mille with one decimal: 0.01234 gives
// 123.4, rounds to 123 and shows as 12.3. The line number is not checked here, so callers pass a
// valid one.
std::string DesignEdits::SlopeText(std::int32_t line) const {
  const model::SewerLine& l = session_.network.sewerLines[static_cast<size_t>(line)];
  return support::NumberText(support::RoundHalfEven(static_cast<double>(l.slope) * 10000.0) / 10.0);
}

// Metres to two decimals, so 1.237 shows as 1.24. As in SlopeText, the caller must have checked
// the line number.
std::string DesignEdits::CoverText(std::int32_t line) const {
  const model::SewerLine& l = session_.network.sewerLines[static_cast<size_t>(line)];
  return support::NumberText(support::RoundToHundredths(static_cast<double>(l.minCover)));
}

// The cost is updated even without a current line; the boxes, their flags and the slider then stay
// as they are.
void DesignEdits::ShowCurrentLine() {
  panel.costText = designer_.LastPass().costText;
  const std::int32_t line = CurrentLine();
  if (line == 0) return;
  panel.slopeText = SlopeText(line);
  panel.coverText = CoverText(line);
  // The boxes now show the line's own values, so a click or leaving a box must not treat them as
  // typed.
  panel.slopeEdited = panel.coverEdited = false;
  panel.diaOption =
      std::clamp<int>(session_.network.sewerLines[static_cast<size_t>(line)].diaOption,
                      kDiaOptionMin, kDiaOptionMax);
}

// Walks from the high end of the selection to the low end, so the current line comes first when it
// is valid. Positions outside the table or without a valid line are skipped, and the result may be
// empty.
std::vector<std::int32_t> DesignEdits::SelectedLines() const {
  std::vector<std::int32_t> lines;
  const auto& links = session_.engine.links;
  const DesignerState& s = designer_.state;
  for (std::int32_t p = s.selHigh; p >= s.selLow && p >= 1; --p) {
    if (static_cast<size_t>(p) >= links.size()) continue;
    const std::int32_t line = links[static_cast<size_t>(p)].profileLine;
    if (line >= 1 && line <= session_.network.lineCount) lines.push_back(line);
  }
  return lines;
}

// Copies the records and results of the lines from the start of the branch down to the outfall.
// The links themselves are not copied.
DesignEdits::Snapshot DesignEdits::Take(std::int32_t line) const {
  Snapshot snapshot;
  const auto& links = session_.engine.links;
  const auto& branches = session_.engine.branches;
  std::int32_t first = line;
  if (line >= 1 && static_cast<size_t>(line) < links.size()) {
    const std::int32_t branch = links[static_cast<size_t>(line)].branchNo;
    if (branch > 0 && static_cast<size_t>(branch) < branches.size() &&
        branches[static_cast<size_t>(branch)].firstLine > 0) {
      first = branches[static_cast<size_t>(branch)].firstLine;
    }
  }
  // From the branch's first line down to the outfall: every line a redesign may come to.
  std::vector<bool> seen;
  for (std::int32_t start : {first, line}) {
    for (std::int32_t i = start, n = 0;
         i >= 1 && i <= session_.network.lineCount && n <= session_.network.lineCount; ++n) {
      // A line already recorded ends the walk: the rest of its way down is recorded too, and links
      // that form a circle cannot keep the loop running.
      if (std::find(snapshot.lines.begin(), snapshot.lines.end(), i) != snapshot.lines.end()) {
        break;
      }
      snapshot.lines.push_back(i);
      if (static_cast<size_t>(i) >= links.size()) break;
      i = links[static_cast<size_t>(i)].downLine;
    }
  }
  for (std::int32_t i : snapshot.lines) {
    snapshot.records.push_back(session_.network.sewerLines[static_cast<size_t>(i)]);
    // A line without a result yet gets an empty one, which keeps the three vectors the same length
    // for Restore.
    snapshot.results.push_back(static_cast<size_t>(i) < session_.engine.results.size()
                                   ? session_.engine.results[static_cast<size_t>(i)]
                                   : engine::LineResult{});
  }
  return snapshot;
}

// Writes each record back into its own slot, so pointers to line records that a handler holds stay
// valid.
void DesignEdits::Restore(const Snapshot& snapshot) {
  for (size_t k = 0; k < snapshot.lines.size(); ++k) {
    const auto i = static_cast<size_t>(snapshot.lines[k]);
    session_.network.sewerLines[i] = snapshot.records[k];
    // Results are put back only where the table has a slot; it is not enlarged.
    if (i < session_.engine.results.size()) session_.engine.results[i] = snapshot.results[k];
  }
}

// `before` must date from before the edit itself, so that a stopped design also takes back the
// typed value or flag that started it.
void DesignEdits::Redesign(int mode, const Snapshot& before) {
  // The engine gets a copy of the line number, never the profile table's own entry.
  const std::int32_t line = CurrentLine();
  if (line == 0) return;
  // Counts attempts, including those that end as Stopped. Without a current line neither the count
  // nor the last outcome changes.
  ++redesigns_;
  engine::EngineContext ctx = session_.Engine(feedback_);
  lastOutcome_ = engine::DesignBranch(ctx, line, mode);
  // A design the engine could not make (it has said why) leaves the previous design in place;
  // an Esc or a flow stop keeps what was designed up to there.
  if (lastOutcome_ == command::Outcome::Stopped) Restore(before);
}

// The sheet is drawn first because the cost shown in the panel comes from that pass.
void DesignEdits::Redraw() {
  designer_.Redraw();
  ShowCurrentLine();
  // The next bar step is measured from these values. The coarse slope bar and the fine cover bar
  // are used because theirs are the handlers that redesign.
  panel.lastSlopeScroll = panel.slopeCoarse;
  panel.lastCoverScroll = panel.coverFine;
}

// Weighted by length: 30 m at 0.010 and 10 m at 0.020 give 0.5 / 40 = 0.0125. Every selected line
// gets that slope, then a single redesign runs from the current line.
void DesignEdits::MeanSlope() {
  const std::int32_t current = CurrentLine();
  if (current == 0) return;
  float sumLengthSlope = 0.0f;
  float sumLength = 0.0f;
  const std::vector<std::int32_t> lines = SelectedLines();
  for (std::int32_t i : lines) {
    const model::SewerLine& l = session_.network.sewerLines[static_cast<size_t>(i)];
    sumLengthSlope += l.length * l.slope;
    sumLength += l.length;
  }
  // Lines without length have no mean slope: nothing changes.
  if (!(sumLength > 0.0f)) return;
  const Snapshot before = Take(current);
  const double mean =
      support::RoundHalfEven(static_cast<double>(sumLengthSlope / sumLength) * 10000.0) / 10000.0;
  for (std::int32_t i : lines) {
    session_.network.sewerLines[static_cast<size_t>(i)].slope = static_cast<float>(mean);
  }
  Redesign(engine::kEditRedesign, before);
  Redraw();
}

// Changes the flag and the drawing only; no redesign runs, so no snapshot is needed.
void DesignEdits::ToggleSdf() {
  model::SewerLine* l = Line(CurrentLine());
  if (l == nullptr) return;
  if (flags::Has(l->status, U'S')) {
    flags::Remove(l->status, U'S');
  } else {
    flags::Prefix(l->status, U'S', true);
  }
  Redraw();
}

// Only clearing the flag redesigns. Setting it leaves the line's present design untouched.
void DesignEdits::ToggleDdf() {
  const std::int32_t current = CurrentLine();
  model::SewerLine* l = Line(current);
  if (l == nullptr) return;
  if (flags::Has(l->status, U'D')) {
    // Taken before the flag is cleared, so a stopped design brings the D back as well.
    const Snapshot before = Take(current);
    flags::Remove(l->status, U'D');
    Redesign(engine::kEditRedesign, before);
  } else {
    flags::Prefix(l->status, U'D', false);
  }
  Redraw();
}

// Both directions redesign, so one snapshot before the branch serves setting and clearing alike.
void DesignEdits::ToggleLift() {
  const std::int32_t current = CurrentLine();
  model::SewerLine* l = Line(current);
  if (l == nullptr) return;
  const Snapshot before = Take(current);
  if (flags::Has(l->status, U'L')) {
    flags::Remove(l->status, U'L');
  } else {
    flags::Prefix(l->status, U'L', true);
  }
  Redesign(engine::kKeepStartSlope, before);
  Redraw();
}

// While E is set, sewerItem12 keeps the slope that clearing the flag will give back to the line.
void DesignEdits::ToggleExist() {
  const std::int32_t current = CurrentLine();
  model::SewerLine* l = Line(current);
  if (l == nullptr) return;
  const Snapshot before = Take(current);
  if (flags::Has(l->status, U'E')) {
    l->slope = l->sewerItem12;
    flags::Remove(l->status, U'E');
  } else {
    flags::Prefix(l->status, U'E', true);
    l->sewerItem12 = l->slope;
    const engine::LineLink* link = Link(current);
    const model::SewerLine* up = link != nullptr ? Line(link->mainUpLine) : nullptr;
    // When the main upstream line has E too, its slope is kept instead of the line's own: with
    // 0.008 here and 0.012 upstream, clearing E later starts from 0.012, provided sewerItem12 is
    // still unchanged.
    if (up != nullptr && flags::Has(up->status, U'E')) l->sewerItem12 = up->slope;
  }
  Redesign(engine::kKeepStartSlope, before);
  Redraw();
}

void DesignEdits::TogglePump() {
  model::SewerLine* l = Line(CurrentLine());
  if (l == nullptr) return;
  if (flags::Has(l->status, U'P')) {
    flags::Remove(l->status, U'P');
  } else {
    // Replaces the whole field, so other flags are lost and clearing P does not bring them back.
    l->status = "P";
  }
  Redraw();
}

// Refuses when the line already equals the largest diameter arriving from upstream; otherwise
// takes the diameter the engine proposes and steepens the line if that pipe needs it.
void DesignEdits::DiameterDown() {
  const std::int32_t current = CurrentLine();
  model::SewerLine* l = Line(current);
  if (l == nullptr) return;
  // Stays 0 for a line without a main upstream line, so such a line is not held back by any
  // neighbour.
  double upstreamMax = 0.0;
  const engine::LineLink* link = Link(current);
  if (const model::SewerLine* up = link != nullptr ? Line(link->mainUpLine) : nullptr) {
    upstreamMax = support::RoundHalfEven(static_cast<double>(up->diameter));
    if (const engine::LineLink* upLink = Link(link->mainUpLine)) {
      // The side lines are those in the main upstream line's own link entry. With 300 upstream and
      // sides of 250 and 400, the limit is 400.
      for (std::int32_t side : {upLink->sideLine1, upLink->sideLine2}) {
        if (const model::SewerLine* s = side != 0 ? Line(side) : nullptr) {
          upstreamMax =
              std::max(upstreamMax, support::RoundHalfEven(static_cast<double>(s->diameter)));
        }
      }
    }
  }
  if (static_cast<double>(l->diameter) == upstreamMax) {
    feedback_.ShowMessage("Cannot Reduce Diameter");
    return;
  }
  const Snapshot before = Take(current);
  engine::EngineContext ctx = session_.Engine(feedback_);
  const engine::SlopeProposal proposal = engine::ComputeRequiredSlope(ctx, current);
  l->diameter = proposal.diameter;
  // The slope is only ever raised here, to 0.001 above the required one: a line at 0.004 needing
  // 0.006 gets 0.007, one at 0.008 keeps its slope. A proposal without a slope changes the
  // diameter alone.
  if (proposal.slope && l->slope < *proposal.slope) {
    l->slope = static_cast<float>(*proposal.slope + 0.001);
  }
  Redesign(engine::kKeepStartSlope, before);
  Redraw();
}

void DesignEdits::DiameterUp() {
  const std::int32_t current = CurrentLine();
  model::SewerLine* l = Line(current);
  if (l == nullptr) return;
  const Snapshot before = Take(current);
  // Copied out because the redesign changes the record `l` points to.
  const float diameterBefore = l->diameter;
  // The handler edits nothing itself; the upsize mode makes the engine do the whole change.
  Redesign(engine::kUpsize, before);
  // Comes after the redesign and does not prevent it. Unlike flags::Has, this search sees only a
  // capital S.
  if (l->status.Text().find('S') != std::string::npos) {
    feedback_.ShowMessage("SDF Line\nCannot Change Slope");
  }
  // The redesign lays the line at the slope the next larger pipe would need and sizes it again;
  // when the line keeps its pipe, the user is told why and how to have the larger one.
  if (lastOutcome_ == command::Outcome::Done && l->diameter == diameterBefore) {
    feedback_.ShowMessage(DiameterKeptText(*l));
  }
  Redraw();
}

std::string DesignEdits::DiameterKeptText(const model::SewerLine& line) const {
  const model::NetworkTables& network = session_.network;
  // The table is read from row 1, so the row count is also the index of the last row; the clamp
  // keeps that index inside the table.
  const int rows = std::clamp(network.diameterCount, 0, model::NetworkTables::kMaxDiameterCount);
  const std::string diameter = support::NumberText(static_cast<double>(line.diameter));
  // The last row is taken as the largest diameter. An empty table ends here before any row is
  // read.
  if (rows == 0 || line.diameter >= network.diameterTable[static_cast<size_t>(rows)].diameter) {
    return "Dia+ : the line has the largest diameter of the diameter table (" + diameter +
           " mm); a larger pipe must first be added to the table.";
  }
  return "Dia+ : the line keeps " + diameter + " mm: laid at the slope a larger pipe would need, " +
         "its design flow fits this one. F2 gives the line the next larger diameter and keeps it " +
         "(DDF).";
}

void DesignEdits::ReleaseDiaOption(int value) {
  const std::int32_t current = CurrentLine();
  model::SewerLine* l = Line(current);
  if (l == nullptr) return;
  const Snapshot before = Take(current);
  // Clamped before narrowing to 16 bits, so 9 is stored as 5. Releasing the slider at its old
  // value still redesigns.
  l->diaOption = static_cast<std::int16_t>(std::clamp(value, kDiaOptionMin, kDiaOptionMax));
  Redesign(engine::kOptionSlider, before);
  Redraw();
}

void DesignEdits::DesignKeyLarger() {
  const std::int32_t current = CurrentLine();
  model::SewerLine* l = Line(current);
  if (l == nullptr) return;
  const Snapshot before = Take(current);
  engine::EngineContext ctx = session_.Engine(feedback_);
  engine::ApplyDesignKey(ctx, "F2", current);
  // The flag is set before the redesign so that the engine sees it, and only when absent, so that
  // D does not appear twice.
  if (l->status.Text().find('D') == std::string::npos) flags::Prefix(l->status, U'D', false);
  Redesign(engine::kEditRedesign, before);
  Redraw();
}

// Same sequence as DesignKeyLarger, but no D is added here.
void DesignEdits::DesignKeySmaller() {
  const std::int32_t current = CurrentLine();
  if (Line(current) == nullptr) return;
  const Snapshot before = Take(current);
  engine::EngineContext ctx = session_.Engine(feedback_);
  engine::ApplyDesignKey(ctx, "aF2", current);
  Redesign(engine::kEditRedesign, before);
  Redraw();
}

// Without a redesign there is nothing to roll back, hence no snapshot; the key's change stands as
// made.
void DesignEdits::DesignKeySmallerWithoutRedesign() {
  const std::int32_t current = CurrentLine();
  if (Line(current) == nullptr) return;
  engine::EngineContext ctx = session_.Engine(feedback_);
  engine::ApplyDesignKey(ctx, "aF2", current);
  Redraw();
}

// --- The slope box -----------------------------------------------------------------------------

void DesignEdits::TypeSlope(std::string text) {
  panel.slopeText = std::move(text);
  // Typing changes no record; this flag lets a later click or leaving the box apply the text.
  panel.slopeEdited = true;
}

// Takes a ratio, not per mille. The slope goes to the whole selection, while the redesign starts
// once, at the current line.
void DesignEdits::ApplySlopeToSelection(double slope) {
  const std::int32_t current = CurrentLine();
  if (current == 0) return;
  const Snapshot before = Take(current);
  for (std::int32_t i : SelectedLines()) {
    session_.network.sewerLines[static_cast<size_t>(i)].slope = static_cast<float>(slope);
  }
  Redesign(engine::kEditRedesign, before);
  Redraw();
}

void DesignEdits::RefuseSlope(std::int32_t line, bool refill) {
  const std::string typed = support::TrimText(panel.slopeText);
  // Chooses the wording: "-3" is out of range, "abc" is not a number.
  const bool number = support::ReadLeadingNumber(typed).hasDigits;
  panel.slopeRefusal = "Slope \"" + typed + "\" " +
                       (number ? "is out of range" : "is not a number") +
                       "; nothing was changed. Type a slope above 0 and below " +
                       support::NumberText(kSlopeLimit) + " per mille.";
  feedback_.SetStatusText(panel.slopeRefusal);
  // Without a refill the text still counts as typed, so leaving the box judges it again.
  if (!refill) return;
  panel.slopeText = SlopeText(line);
  panel.slopeEdited = false;
}

void DesignEdits::ClickSlope() {
  // A click into a box that shows the line's own (rounded) slope is the user starting to type:
  // applying it would change the line and redesign, and a message of that redesign would take
  // the focus and the Enter that follows the typing.
  if (panel.slopeEdited) ApplySlopeBox();
}

void DesignEdits::ApplySlopeBox() {
  const std::int32_t current = CurrentLine();
  if (current == 0) return;
  const support::LeadingNumber v = support::ReadLeadingNumber(panel.slopeText);
  // Text without a number, or a slope that is not positive, is refused: the box shows the
  // line's slope again.
  if (v.hasDigits && v.value > 0.0 && v.value < kSlopeLimit) {
    // The typed text is taken now: a message of the redesign takes the focus from the box, whose
    // leaving must not apply it a second time.
    panel.slopeEdited = false;
    // Per mille to ratio: a typed 12.5 becomes 0.0125.
    ApplySlopeToSelection(v.value / 1000.0);
  } else {
    RefuseSlope(current, true);
  }
}

// Enter does not look at slopeEdited, so it applies the shown text even if nothing was typed. 12
// goes to ApplySlopeBox, which checks it again; 600 is refused and replaced by the line's slope;
// 500 is refused but stays in the box. Both refusals return false, so the key is not swallowed.
bool DesignEdits::SlopeKey(char key) {
  if (key != kEnter) return false;
  const std::int32_t current = CurrentLine();
  if (current == 0) return false;
  const double v = support::Val(panel.slopeText);
  if (v < kSlopeLimit) {
    ApplySlopeBox();
    return true;
  }
  // Exactly the limit leaves the box as typed.
  RefuseSlope(current, v > kSlopeLimit);
  return false;
}

void DesignEdits::LeaveSlope() {
  // Only a typed text is applied on leaving, to the current line, with the click's limits.
  if (!panel.slopeEdited) return;
  const std::int32_t current = CurrentLine();
  model::SewerLine* l = Line(current);
  if (l == nullptr) return;
  const support::LeadingNumber v = support::ReadLeadingNumber(panel.slopeText);
  if (!(v.hasDigits && v.value > 0.0 && v.value < kSlopeLimit)) {
    RefuseSlope(current, true);
    return;
  }
  panel.slopeEdited = false;
  const float slope = static_cast<float>(v.value / 1000.0);
  // Both sides are floats, so retyping 12.5 on a line stored from 12.5 compares equal.
  if (slope == l->slope) return;  // the line has that slope already: nothing to redesign
  const Snapshot before = Take(current);
  // Leaving the box changes the current line alone, whereas a click or Enter sets the whole
  // selection.
  l->slope = slope;
  Redesign(engine::kEditRedesign, before);
  Redraw();
}

// --- The cover box -----------------------------------------------------------------------------

void DesignEdits::TypeCover(std::string text) {
  panel.coverText = std::move(text);
  panel.coverEdited = true;
}

void DesignEdits::ClickCover() {
  // As for the slope box: only a typed cover is applied by a click.
  if (panel.coverEdited) ApplyCoverBox();
}

// Applies to the current line only, not to the selection.
void DesignEdits::ApplyCoverBox() {
  const std::int32_t current = CurrentLine();
  model::SewerLine* l = Line(current);
  if (l == nullptr) return;
  const support::LeadingNumber v = support::ReadLeadingNumber(panel.coverText);
  // Zero is a valid cover, unlike a zero slope. A refused text is replaced by the line's cover
  // without a message.
  if (v.hasDigits && v.value >= 0.0 && v.value < kCoverLimit) {
    panel.coverEdited = false;  // taken: leaving the box does not apply it again
    const Snapshot before = Take(current);
    l->minCover = static_cast<float>(v.value);
    Redesign(engine::kEditRedesign, before);
    Redraw();
  } else {
    panel.coverText = CoverText(current);
    panel.coverEdited = false;
  }
}

bool DesignEdits::CoverKey(char key) {
  // Enter applies the box as the slope box's Enter does; the blank applies it as well.
  if (key != kSpace && key != kEnter) return false;
  const std::int32_t current = CurrentLine();
  if (current == 0) return false;
  const double v = support::Val(panel.coverText);
  if (v < kCoverLimit) {
    ApplyCoverBox();
  } else if (v > kCoverLimit) {
    // Above the limit the line's own cover returns, while exactly 20 leaves the text and its flag
    // alone.
    panel.coverText =
        support::NumberText(session_.network.sewerLines[static_cast<size_t>(current)].minCover);
    panel.coverEdited = false;
  }
  return key == kEnter;  // the blank still reaches the box
}

void DesignEdits::LeaveCover() {
  if (!panel.coverEdited) return;
  const model::SewerLine* l = Line(CurrentLine());
  const support::LeadingNumber v = support::ReadLeadingNumber(panel.coverText);
  // Compared as float because the record is one: a typed 1.2 as double would differ from the
  // stored 1.2.
  if (l != nullptr && v.hasDigits && static_cast<float>(v.value) == l->minCover) {
    panel.coverEdited = false;  // the line has that cover already: nothing to redesign
    return;
  }
  ApplyCoverBox();
}

// --- The bars ----------------------------------------------------------------------------------

void DesignEdits::SetSlopeCoarse(int value) {
  value = std::clamp(value, 0, kSlopeBarMax);
  if (value == panel.slopeCoarse) return;
  // Stored before the handler runs: Redraw reads it, and when the paired bar sets this one back to
  // the same value, the equality test above ends the exchange.
  panel.slopeCoarse = value;
  OnSlopeCoarse(value);
}

void DesignEdits::SetSlopeFine(int value) {
  value = std::clamp(value, 0, kSlopeBarMax);
  if (value == panel.slopeFine) return;
  panel.slopeFine = value;
  OnSlopeFine(value);
}

void DesignEdits::SetCoverCoarse(int value) {
  value = std::clamp(value, 0, kCoverBarMax);
  if (value == panel.coverCoarse) return;
  panel.coverCoarse = value;
  OnCoverCoarse(value);
}

void DesignEdits::SetCoverFine(int value) {
  value = std::clamp(value, 0, kCoverBarMax);
  if (value == panel.coverFine) return;
  // Has to precede the handler, since Redraw takes the last cover scroll value from here.
  panel.coverFine = value;
  OnCoverFine(value);
}

void DesignEdits::ApplySlopeBarStep(int value, double divisor) {
  const double step = designer_.state.editStep * (value - panel.lastSlopeScroll) / divisor;
  for (std::int32_t i : SelectedLines()) {
    model::SewerLine& l = session_.network.sewerLines[static_cast<size_t>(i)];
    l.slope = static_cast<float>(l.slope - step);
  }
}

// Works like the slope step, but on the current line only: with editStep 1, going from 1000 to 990
// adds 1 m on the coarse bar and 0.1 m on the fine one.
void DesignEdits::ApplyCoverBarStep(int value, double divisor) {
  model::SewerLine* l = Line(CurrentLine());
  if (l == nullptr) return;
  const double step = designer_.state.editStep * (value - panel.lastCoverScroll) / divisor;
  l->minCover = static_cast<float>(l->minCover - step);
}

void DesignEdits::OnSlopeCoarse(int value) {
  const std::int32_t current = CurrentLine();
  if (current == 0) return;
  // The fine bar's step, when it led here, is part of this move.
  const Snapshot before = pendingSlope_ ? std::move(*pendingSlope_) : Take(current);
  // Moving the snapshot out leaves the optional filled, so it is emptied explicitly before the
  // next move can find it.
  pendingSlope_.reset();
  // Adds nothing when the fine bar led here, because that handler has already set the last scroll
  // value to `value`.
  ApplySlopeBarStep(value, 1000.0);
  Redesign(engine::kEditRedesign, before);
  Redraw();
  panel.slopeText = SlopeText(current);
  panel.lastSlopeScroll = value;
  // Brings the fine bar level; its handler finds no difference, so the slope does not change
  // again.
  SetSlopeFine(value);
}

void DesignEdits::OnSlopeFine(int value) {
  const std::int32_t current = CurrentLine();
  if (current == 0) return;
  // Taken before the fine step, so a stopped redesign in the coarse handler undoes that step too.
  // When the coarse bar led here the values are equal and no snapshot is needed.
  if (value != panel.lastSlopeScroll) pendingSlope_ = Take(current);
  ApplySlopeBarStep(value, 10000.0);
  panel.slopeText = SlopeText(current);
  // Must precede the call below, or the coarse handler would apply the same move again at ten
  // times the size.
  panel.lastSlopeScroll = value;
  SetSlopeCoarse(value);
  // Drops a snapshot the coarse handler did not take, so that a later move cannot restore old
  // records.
  pendingSlope_.reset();
}

// The cover bars swap roles compared with the slope bars: here the fine bar redesigns and the
// coarse one hands over its step and snapshot.
void DesignEdits::OnCoverFine(int value) {
  const std::int32_t current = CurrentLine();
  if (current == 0) return;
  const Snapshot before = pendingCover_ ? std::move(*pendingCover_) : Take(current);
  pendingCover_.reset();
  ApplyCoverBarStep(value, 100.0);
  Redesign(engine::kEditRedesign, before);
  Redraw();
  panel.coverText = CoverText(current);
  panel.lastCoverScroll = value;
  SetCoverCoarse(value);
}

void DesignEdits::OnCoverCoarse(int value) {
  const std::int32_t current = CurrentLine();
  if (current == 0) return;
  if (value != panel.lastCoverScroll) pendingCover_ = Take(current);
  ApplyCoverBarStep(value, 10.0);
  panel.coverText = CoverText(current);
  // Set first so that the fine handler adds no second step and only redesigns.
  panel.lastCoverScroll = value;
  SetCoverFine(value);
  pendingCover_.reset();
}

}  // namespace duvra::profile::designer
