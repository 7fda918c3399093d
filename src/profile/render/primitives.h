#pragma once
// The drawing primitives of the sheet pass: a line, a text, a filled quadrilateral, a block with
// attribute values. Each call names its plot mode; the plotter sends it to the target of that
// mode's medium, or drops it where the mode draws no such thing:
//
//   mode            line   text   solid   block
//   1 screen         yes    yes    -       -
//   2 DXF file       yes    yes    -       -
//   3 Line-Text      yes    yes    yes     -
//   4 Block-Attrib   yes    -      yes     yes
//   5 view box       yes    -      -       -
//   other            -      -      -       -
//
// Primitives never report a failure: a target that cannot draw something skips it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "command/feedback.h"
#include "profile/render/plot_target.h"

namespace duvra::profile::render {

// The targets by medium; a missing target draws nothing.
struct PlotTargets {
  PlotTarget* screen = nullptr;  // mode 1
  PlotTarget* dxf = nullptr;     // mode 2
  PlotTarget* paper = nullptr;   // modes 3, 4, 5

  PlotTarget* ForMode(PlotMode mode) const;
};

// A line-type name as the primitives use it: upper case without trailing blanks; a name that
// holds a NUL (an unset fixed text) is no line type.
std::string NormalLineType(std::string_view name);

class Plotter {
 public:
  explicit Plotter(PlotTargets targets) : targets_(targets) {}

  // How failures of the targets are met during a pass: a text's failure is shown through
  // `feedback` (a DXF stream that is not open sets `*passMode` to the screen); a block that the
  // drawing lacks runs `prepareBlocks` and the insertion is tried once more. Without this, text
  // failures are dropped silently.
  void SetFailureHandling(command::Feedback* feedback, PlotMode* passMode,
                          std::function<void()> prepareBlocks);

  // A line from (x1, y1) to (x2, y2) in colour index `colour` (rounded to the nearest whole
  // number, halves to even) and line type `lineType`.
  void Line(double x1, double y1, double x2, double y2, PlotMode mode, double colour,
            std::string_view lineType = {});
  // A text with its reference point at (x, y).
  void Text(double x, double y, double colour, double height, double rotation,
            std::string_view style, std::string_view text, PlotMode mode);
  // A filled quadrilateral whose corners are given in tenfold sheet units (xk / 10, yk / 10),
  // on the layer of `colour` (the "Text Info" row's colour).
  void Solid(double x1, double x2, double x3, double x4, double y1, double y2, double y3, double y4,
             PlotMode mode, double colour);
  // A block reference with its attribute values (Block-Attrib output only).
  void Block(const BlockPrimitive& block);
  // The screen's view box; other modes draw none.
  void ViewBox(PlotMode mode, SheetPoint corner1, SheetPoint corner2, double colour);
  // A sheet reference in the drawing's model space (Block-Attrib output only).
  void PlanReference(PlotMode mode, const PlanReferencePrimitive& reference);
  // A key-plan window in paper space (Block-Attrib output only).
  void Viewport(const ViewportPrimitive& viewport);
  // A text added to paper space whatever the text rule of the mode (paper modes only).
  void PaperText(const TextPrimitive& text);

 private:
  // Runs `call`; after a failure that a retry may mend (a missing block, once prepared; a type or
  // object error) runs it once more. A second failure, and any other, goes to the pass.
  template <typename Call>
  void WithOneRetry(Call call);
  // ColourIndex, remembered for the colour last asked: primitives come in runs of one colour.
  int Colour(double colour);

  PlotTargets targets_;
  command::Feedback* feedback_ = nullptr;
  PlotMode* passMode_ = nullptr;
  std::function<void()> prepareBlocks_;
  // The line type last normalised and its normal form: lines come in long runs of one type.
  std::optional<std::string> lastLineType_;
  std::string lastNormalLineType_;
  std::uint64_t lastColourBits_ = 0;  // the bits of 0.0
  int lastColourIndex_ = 0;           // ColourIndex(0.0)
};

// Colour index as the primitives take it: the nearest whole number, halves to even.
int ColourIndex(double colour);

}  // namespace duvra::profile::render
