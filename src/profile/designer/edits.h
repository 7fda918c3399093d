#pragma once
// The designer's edit panel: the slope box and its two bars, the mean slope, the cover box and its
// two bars, the flag buttons, the diameter-option slider, one diameter smaller or larger, and the
// design keys. Every edit changes the line records, redesigns the branch from the current line
// downstream through the engine and redraws the sheet. No Qt: the window shows the values held
// here and hands the user's actions to these handlers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/feedback.h"
#include "command/outcome.h"
#include "engine/engine_state.h"
#include "model/network.h"
#include "profile/designer/designer.h"
#include "session/session.h"
#include "ui/service.h"

namespace duvra::profile::designer {

// What the edit panel's controls show.
struct EditPanelValues {
  std::string slopeText;      // the slope box, per mille
  std::string coverText;      // the minimum-cover box, metres
  bool slopeEdited = false;   // the slope box's text was typed since it was last filled
  bool coverEdited = false;   // the same for the cover box
  int slopeCoarse = 250;      // coarse slope bar (0..500), editStep/1000 per unit
  int slopeFine = 250;        // fine slope bar (0..500), editStep/10000 per unit
  int coverCoarse = 1000;     // coarse cover bar (0..2000), editStep/10 m per unit
  int coverFine = 1000;       // fine cover bar (0..2000), editStep/100 m per unit
  int lastSlopeScroll = 250;  // the slope bars' value at the last redraw or move
  int lastCoverScroll = 1000;
  int diaOption = 3;           // the diameter-option slider
  std::string costText = "0";  // the cost of the selection, summed by the last sheet pass
  // Why the slope box's last text was not taken, until the window has shown it beside the box
  // (the status bar that also says it may lie under the designer).
  std::string slopeRefusal;
};

inline constexpr int kSlopeBarMax = 500;
inline constexpr int kCoverBarMax = 2000;
inline constexpr int kDiaOptionMin = 1;
inline constexpr int kDiaOptionMax = 5;

class DesignEdits {
 public:
  DesignEdits(Designer& designer, session::Session& session, command::Feedback& feedback);

  // The line drawn at the upstream end of the selection, 0 when there is none.
  std::int32_t CurrentLine() const;
  // Fills the boxes and the slider from the current line (after every redraw).
  void ShowCurrentLine();

  // The mean slope of the selection, length-weighted, to 0.0001 (" Mean", Ctrl+M).
  void MeanSlope();
  // Flag buttons.
  void ToggleSdf();
  void ToggleDdf();
  void ToggleLift();
  void ToggleExist();
  void TogglePump();
  // "Dia -" and "Dia+".
  void DiameterDown();
  void DiameterUp();
  // The diameter-option slider released at `value`.
  void ReleaseDiaOption(int value);
  // F2 and Alt+F2.
  void DesignKeyLarger();
  void DesignKeySmaller();
  // The table-format preview's Shift+F2: the smaller diameter and a redraw, without a redesign.
  void DesignKeySmallerWithoutRedesign();

  // The slope box: typing, a click (applies a typed text only), a key (true when the key is
  // swallowed), leaving it.
  void TypeSlope(std::string text);
  void ClickSlope();
  bool SlopeKey(char key);
  void LeaveSlope();
  // The cover box: Space and Enter apply it (true when the key is swallowed: Enter); a click
  // applies a typed text only.
  void TypeCover(std::string text);
  void ClickCover();
  bool CoverKey(char key);
  void LeaveCover();

  // The bars: setting a value runs the bar's change handler when the value changes, as a user's
  // move does (the paired bar follows through its own handler).
  void SetSlopeCoarse(int value);
  void SetSlopeFine(int value);
  void SetCoverCoarse(int value);
  void SetCoverFine(int value);

  EditPanelValues panel;
  // Redesigns run so far, and the outcome of the last.
  int RedesignCount() const { return redesigns_; }
  command::Outcome LastOutcome() const { return lastOutcome_; }

 private:
  // The records a redesign from the current line may change, kept so that a design the engine
  // cannot make leaves the previous one in place.
  struct Snapshot {
    std::vector<std::int32_t> lines;
    std::vector<model::SewerLine> records;
    std::vector<engine::LineResult> results;
  };
  Snapshot Take(std::int32_t line) const;
  void Restore(const Snapshot& snapshot);

  // Redesigns from the current line in `mode`; on failure puts back `before`.
  void Redesign(int mode, const Snapshot& before);
  void Redraw();
  std::vector<std::int32_t> SelectedLines() const;
  model::SewerLine* Line(std::int32_t line);
  const engine::LineLink* Link(std::int32_t line) const;
  void ApplySlopeToSelection(double slope);
  // The slope box's text onto the selection, or refused; the cover box's onto the current line.
  void ApplySlopeBox();
  void ApplyCoverBox();
  // A slope box text that is not taken: the status bar and `panel.slopeRefusal` say why, and the
  // box shows the current line's slope again (`refill`) or keeps the text.
  void RefuseSlope(std::int32_t line, bool refill);
  void ApplySlopeBarStep(int value, double divisor);
  void ApplyCoverBarStep(int value, double divisor);
  void OnSlopeCoarse(int value);
  void OnSlopeFine(int value);
  void OnCoverCoarse(int value);
  void OnCoverFine(int value);
  std::string SlopeText(std::int32_t line) const;
  // Why "Dia+" left the line's diameter as it was.
  std::string DiameterKeptText(const model::SewerLine& line) const;
  std::string CoverText(std::int32_t line) const;

  Designer& designer_;
  session::Session& session_;
  command::Feedback& feedback_;
  std::optional<Snapshot> pendingSlope_;  // a fine slope step waiting for its redesign
  std::optional<Snapshot> pendingCover_;
  int redesigns_ = 0;
  command::Outcome lastOutcome_ = command::Outcome::Done;
};

// The undo name of an edit's step: an edit changes the line records, not the drawing, so its step
// is empty and dropped unless the edit wrote into the drawing.
inline constexpr std::string_view kEditStepName = "Designer edit";

// Runs `body` as a command step, as every command of the program runs: other input to the windows
// held back and Esc latched while it runs, a close of a drawing asked for meanwhile carried out as
// it ends, and what it changes in the drawings one step of the drawing window's Undo, `undoName`.
// The designer's edits and its drawing commands run through it.
void RunAsCommandStep(session::Session& session, ui::Service& ui, std::string_view undoName,
                      const std::function<void()>& body);

// The flag letters of a line's status field.
namespace flags {
bool Has(const support::FixedText<7>& status, char32_t letter);
// Removes the first occurrence of the letter (upper-cased test) by a blank.
void Remove(support::FixedText<7>& status, char32_t letter);
// `letter` followed by the first six characters of the field, leading blanks removed first when
// `trimLeading`.
void Prefix(support::FixedText<7>& status, char32_t letter, bool trimLeading);
}  // namespace flags

}  // namespace duvra::profile::designer
