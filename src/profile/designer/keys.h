#pragma once
// The key map and the mouse of the designer's profile view. Keys arrive as key codes with the
// modifier state as a sum (Shift 1, Ctrl 2, Alt 4), compared whole: Ctrl+Shift is not Ctrl. Mouse
// positions arrive in sheet units of the view (x to the right, y down from the view's top).

#include <cstdint>
#include <functional>

#include "profile/designer/designer.h"
#include "profile/designer/edits.h"
#include "session/session.h"

namespace duvra::profile::designer {

namespace key {
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kSpace = 32;
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kLeft = 37;
inline constexpr int kUp = 38;
inline constexpr int kRight = 39;
inline constexpr int kDown = 40;
inline constexpr int kDigit0 = 48;
inline constexpr int kKeypad0 = 96;
inline constexpr int kF2 = 113;
inline constexpr int kF3 = 114;
inline constexpr int kF4 = 115;
inline constexpr int kF5 = 116;
inline constexpr int kF6 = 117;
inline constexpr int kF7 = 118;
inline constexpr int kF8 = 119;
inline constexpr int kF9 = 120;
inline constexpr int kShift = 1;
inline constexpr int kCtrl = 2;
inline constexpr int kAlt = 4;
}  // namespace key

// Mouse buttons.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;

class KeyMap {
 public:
  KeyMap(Designer& designer, DesignEdits& edits, session::Session& session);

  // Handles one key; sets `keyCode` to 0 when the key is swallowed.
  void KeyDown(int& keyCode, int shift);
  // A press: the right button selects the line under the pointer; every button remembers where
  // the drag starts.
  void MouseDown(int button, int shift, double x, double y);
  // A release: in track mode moves the key-plan insertion point by the drag, otherwise pans.
  void MouseUp(int button, int shift, double x, double y);

  // The older key map and mouse of the table-format frame's row-colour preview. Its keys act as
  // the profile view's, except: F8 does nothing; Shift+F2 makes the line one diameter smaller
  // without a redesign and every other F2 one larger with a redesign; Alt+H runs the table height
  // -1..4; Alt+B runs the branch's table offset up to 7, then -1; F9 jumps to the first side line
  // of the selection's lower line, Shift+F9 to its second, within the band that holds it. A
  // press acts as on the view; a release always pans.
  void PreviewKeyDown(int& keyCode, int shift);
  void PreviewMouseUp(int button, int shift, double x, double y);

  // F8: opens the search frame (the window's).
  std::function<void()> openSearch;
  // After a track-mode release: the key-plan insertion boxes got new texts.
  std::function<void()> keyPlanBoxesChanged;

  double dragStartX = 0.0;
  double dragStartY = 0.0;
  // The last track-mode release drew a line from (x2, y2) back to the press point (x1, y1).
  struct TrackLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool shown = false;
  } trackLine;

 private:
  // The keys of KeyDown by kind; false for a key of another kind.
  bool NavigationKey(int code, int shift);
  bool EditKey(int code, int shift);
  void DisplayKey(int code, int shift);
  // Left and right arrows: the view pans by the edit step; with Ctrl the selection grows (right)
  // or shrinks (left) by one line and the pan follows it.
  void PanAlong(bool right, bool withSelection);
  void HitTest(double x, double y);
  void LateralJump(bool other);
  // Alt+H: the table height step one up, from `highest` back to -1.
  void RaiseTable(int highest);
  // Alt+B: the current branch's table offset one up, from `highest` (or above) to `restart`.
  void LowerTable(int highest, int restart);
  // The preview's lateral jump: the sheet of the side line, one band of it laid out and the side
  // line's position selected there.
  void SideLineJump(bool second);
  void Pan(double x, double y);
  float CurrentLength() const;

  Designer& designer_;
  DesignEdits& edits_;
  session::Session& session_;
};

}  // namespace duvra::profile::designer
