/*
 * Routes each drawing call to the target of its plot mode and settles what happens when that
 * target fails. Calls whose mode has no such primitive, or no target, are dropped first. A failed
 * line is skipped and a failed text may be reported, while solids, blocks, viewports, plan
 * references and paper texts go through WithOneRetry, which can pass the failure on. The last
 * colour and line type are cached between calls.
 */
#include "profile/render/primitives.h"

#include <bit>
#include <cmath>

#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::profile::render {

PlotTarget* PlotTargets::ForMode(PlotMode mode) const {
  switch (mode) {
    case PlotMode::Screen: return screen;
    case PlotMode::DxfFile: return dxf;
    case PlotMode::LineText:
    case PlotMode::BlockAttrib:
    case PlotMode::ViewBox: return paper;
    default: return nullptr;
  }
}

std::string NormalLineType(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return {};
  std::string upper = support::UpperText(name);
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  return upper;
}

// NaN and the infinities have no nearest whole number, so they get index 0 before the integer
// conversion is reached.
int ColourIndex(double colour) {
  if (!std::isfinite(colour)) return 0;
  return support::ClampToInt32(colour);
}

// Comparing bits instead of values lets a repeated NaN match too. The initial pair, the bits of
// 0.0 and index 0, is already a valid entry, so no empty state is needed.
int Plotter::Colour(double colour) {
  const auto bits = std::bit_cast<std::uint64_t>(colour);
  if (bits != lastColourBits_) {
    lastColourBits_ = bits;
    lastColourIndex_ = ColourIndex(colour);
  }
  return lastColourIndex_;
}

// The two pointers are kept without ownership: they must stay valid while the plotter draws, or be
// reset here.
void Plotter::SetFailureHandling(command::Feedback* feedback, PlotMode* passMode,
                                 std::function<void()> prepareBlocks) {
  feedback_ = feedback;
  passMode_ = passMode;
  prepareBlocks_ = std::move(prepareBlocks);
}

// `call` may run twice, so it must tolerate a repeat. A missing block is retried only when
// prepareBlocks_ is set; type and object errors are retried without any preparation.
template <typename Call>
void Plotter::WithOneRetry(Call call) {
  try {
    call();
    return;
  } catch (const PlotFailure& failure) {
    const std::int64_t code = failure.Code();
    if (code == kMissingBlockError) {
      if (!prepareBlocks_) throw;
      prepareBlocks_();
    } else if (code != kTypeMismatchError && code != kObjectNotSetError) {
      throw;
    }
  }
  // This second run is outside the try block, so its failure goes to the caller and is not
  // retried.
  call();
}

void Plotter::Line(double x1, double y1, double x2, double y2, PlotMode mode, double colour,
                   std::string_view lineType) {
  if (mode < PlotMode::Screen || mode > PlotMode::ViewBox) return;
  PlotTarget* target = targets_.ForMode(mode);
  if (target == nullptr) return;
  // Most lines have no line type; the others come in runs of one.
  if (!lineType.empty() && lastLineType_ != lineType) {
    // Raw and normal form must change together, or the next line of this type would get another
    // type's name.
    lastLineType_ = std::string(lineType);
    lastNormalLineType_ = NormalLineType(lineType);
  }
  try {
    target->Line(LinePrimitive{.mode = mode,
                               .from = {x1, y1},
                               .to = {x2, y2},
                               .colour = Colour(colour),
                               .lineType = lineType.empty() ? std::string() : lastNormalLineType_});
  } catch (const PlotFailure&) {
    // A line that cannot be drawn is skipped without a word.
  }
}

void Plotter::Text(double x, double y, double colour, double height, double rotation,
                   std::string_view style, std::string_view text, PlotMode mode) {
  // Block-Attrib and view-box modes take no text here; PaperText is the way to add one.
  if (mode < PlotMode::Screen || mode > PlotMode::LineText) return;
  PlotTarget* target = targets_.ForMode(mode);
  if (target == nullptr) return;
  try {
    target->Text(TextPrimitive{.mode = mode,
                               .at = {x, y},
                               .colour = Colour(colour),
                               .height = height,
                               .rotation = rotation,
                               .style = std::string(style),
                               .text = std::string(text)});
  } catch (const PlotFailure& failure) {
    // A full disk is passed over in silence. Without feedback the switch to the screen is not
    // reached either, so the pass keeps its mode.
    if (failure.Code() == kDiskFullError || feedback_ == nullptr) return;
    feedback_->ShowMessage(failure.what());
    if (failure.Code() == kFileNotOpenError && passMode_ != nullptr) {
      *passMode_ = PlotMode::Screen;
    }
  }
}

// The four x values come first, then the four y values. An x of 25 becomes 2.5 sheet units.
void Plotter::Solid(double x1, double x2, double x3, double x4, double y1, double y2, double y3,
                    double y4, PlotMode mode, double colour) {
  if (mode != PlotMode::LineText && mode != PlotMode::BlockAttrib) return;
  PlotTarget* target = targets_.ForMode(mode);
  if (target == nullptr) return;
  const SolidPrimitive solid{
      .mode = mode,
      .corners = {SheetPoint{x1 / 10, y1 / 10}, SheetPoint{x2 / 10, y2 / 10},
                  SheetPoint{x3 / 10, y3 / 10}, SheetPoint{x4 / 10, y4 / 10}},
      .colour = ColourIndex(colour)};
  WithOneRetry([&] { target->Solid(solid); });
}

void Plotter::Block(const BlockPrimitive& block) {
  if (block.mode != PlotMode::BlockAttrib) return;
  if (PlotTarget* target = targets_.ForMode(block.mode)) {
    WithOneRetry([&] { target->Block(block); });
  }
}

// There is no retry and no catch here, so a failure of the target goes straight to the caller.
void Plotter::ViewBox(PlotMode mode, SheetPoint corner1, SheetPoint corner2, double colour) {
  if (mode != PlotMode::Screen) return;
  if (PlotTarget* target = targets_.ForMode(mode)) {
    target->ViewBox(ViewBoxPrimitive{corner1, corner2, ColourIndex(colour)});
  }
}

void Plotter::Viewport(const ViewportPrimitive& viewport) {
  if (viewport.mode != PlotMode::BlockAttrib) return;
  if (PlotTarget* target = targets_.ForMode(viewport.mode)) {
    WithOneRetry([&] { target->Viewport(viewport); });
  }
}

void Plotter::PlanReference(PlotMode mode, const PlanReferencePrimitive& reference) {
  if (mode != PlotMode::BlockAttrib) return;
  if (PlotTarget* target = targets_.ForMode(mode)) {
    WithOneRetry([&] { target->PlanReference(reference); });
  }
}

// Unlike Text, this lets a failure that the retry did not mend reach the caller.
void Plotter::PaperText(const TextPrimitive& text) {
  if (text.mode < PlotMode::LineText || text.mode > PlotMode::ViewBox) return;
  if (PlotTarget* target = targets_.ForMode(text.mode)) {
    WithOneRetry([&] { target->Text(text); });
  }
}

}  // namespace duvra::profile::render
