#pragma once
// The step guide below the command panel: for each step the guide frame shown, the guide label and
// the frame's text; and the buttons of each frame with the panel command each one runs.

#include "panel/controls.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace duvra::panel {

inline constexpr int kGuideFrameCount = 14;
inline constexpr int kLastGuideStep = 21;

// How the guide shows one step.
struct GuidePage {
  std::optional<int> frame;          // guide frame shown; none for steps 0, 13 and 16..21
  std::optional<std::string> label;  // guide label; none keeps the label of the step shown before
                                     // (the steps without a frame)
  std::string frameText;             // text box of the frame (when one is shown)
  bool showPanel = false;            // steps 1 and 2 show the panel
  bool hidePanel = false;            // step 0 hides it and shows the splash picture
};
GuidePage GuidePageOf(int step);

struct GuideButton {
  int frame = 0;
  std::string_view caption;
  std::optional<Control> runs;  // none: the button does nothing
};
std::span<const GuideButton> GuideButtons();

// Extra captions in frames 4 and 5.
inline constexpr std::string_view kFrame4Caption = "Setlateral";
inline constexpr std::string_view kFrame5Caption = "By Len";

// The next and previous steps of the guide's Next and Previous buttons; nullopt when the button
// does nothing at `current`.
std::optional<int> NextStep(int current, int lastStep);
std::optional<int> PreviousStep(int current);

}  // namespace duvra::panel
