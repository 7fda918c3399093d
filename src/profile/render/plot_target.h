#pragma once
// The primitives of a profile sheet and the targets that receive them. The sheet pass describes a
// sheet once, in sheet units (x: one unit per 10 m of line, y: one unit per metre of level), and
// every primitive goes, by the plot mode of its call, to one target: the screen's display list,
// the profile DXF stream, the drawing's paper space, or a recording for tests.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace duvra::profile::render {

// Where a pass draws: the medium of each output pass.
enum class PlotMode : std::int16_t {
  None = 0,         // layout pass: nothing is drawn
  Screen = 1,       // the designer's view
  DxfFile = 2,      // the profile DXF stream
  LineText = 3,     // paper space, lines and texts
  BlockAttrib = 4,  // paper space, blocks and attributes
  ViewBox = 5,      // paper space, lines only
};

struct SheetPoint {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const SheetPoint&) const = default;
};

// One straight line. `lineType` is upper-case without trailing blanks; empty for none.
struct LinePrimitive {
  PlotMode mode = PlotMode::Screen;
  SheetPoint from;
  SheetPoint to;
  int colour = 0;
  std::string lineType;
};

// One text; its reference point lies on the base line at the text's start. `rotation` in degrees
// counter-clockwise, `height` in sheet units, `style` as given (may be empty). `layer` names the
// drawing layer of a paper-space text; empty: the medium's own choice.
struct TextPrimitive {
  PlotMode mode = PlotMode::Screen;
  SheetPoint at;
  int colour = 0;
  double height = 0.0;
  double rotation = 0.0;
  std::string style;
  std::string layer = {};
  std::string text;
};

// A filled quadrilateral (corners in order; equal third and fourth corners make a triangle), in
// sheet units, on the layer of `colour`.
struct SolidPrimitive {
  PlotMode mode = PlotMode::LineText;
  std::array<SheetPoint, 4> corners{};
  int colour = 0;
};

// A block reference with its attribute values (tag, value), in the order written; `layer` as for
// a text.
struct BlockPrimitive {
  PlotMode mode = PlotMode::BlockAttrib;
  std::string name;
  SheetPoint at;
  double scaleX = 1.0;
  double scaleY = 1.0;
  double rotation = 0.0;  // degrees
  int colour = 256;
  std::string layer = {};
  std::vector<std::pair<std::string, std::string>> attributes;
};

// The view box around the selected lines (screen only): two opposite corners in sheet units.
struct ViewBoxPrimitive {
  SheetPoint corner1;
  SheetPoint corner2;
  int colour = 0;
};

// A text and its leader that tie a plan line to the sheet ("sheet-index" layer of model space):
// drawing units, not sheet units.
struct PlanReferencePrimitive {
  std::string text;
  SheetPoint lineStart;  // the plan line's start point
  SheetPoint textPoint;
  double rotationDegrees = 0.0;
  double height = 2.0;
};

// A paper-space window into model space (the Block-Attrib key plan): its centre, width and height
// in sheet units, and the model-space view it shows: the plan window to fit (drawing units) and
// the view's twist in degrees.
struct ViewportPrimitive {
  PlotMode mode = PlotMode::BlockAttrib;
  SheetPoint centre;
  double width = 0.0;
  double height = 0.0;
  SheetPoint viewLow;   // lower-left corner of the plan window to fit
  SheetPoint viewHigh;  // upper-right corner
  double twistDegrees = 0.0;
  std::string layer = "pview";
};

// A failure of a target, with the error code of its medium (for example 0x80200033 for a block
// definition the drawing lacks, 52 for a DXF stream that is not open, 61 for a full disk).
class PlotFailure : public std::runtime_error {
 public:
  PlotFailure(std::int64_t code, const std::string& description)
      : std::runtime_error(description), code_(code) {}
  std::int64_t Code() const { return code_; }

 private:
  std::int64_t code_;
};
inline constexpr std::int64_t kMissingBlockError = 0x80200033;
inline constexpr std::int64_t kTypeMismatchError = 13;
inline constexpr std::int64_t kObjectNotSetError = 91;
inline constexpr std::int64_t kFileNotOpenError = 52;
inline constexpr std::int64_t kDiskFullError = 61;

// Receives the primitives of a pass. Every member has an empty default: a target takes what its
// medium shows and ignores the rest.
class PlotTarget {
 public:
  virtual ~PlotTarget() = default;
  virtual void Line(const LinePrimitive&) {}
  virtual void Text(const TextPrimitive&) {}
  virtual void Solid(const SolidPrimitive&) {}
  virtual void Block(const BlockPrimitive&) {}
  virtual void ViewBox(const ViewBoxPrimitive&) {}
  virtual void PlanReference(const PlanReferencePrimitive&) {}
  virtual void Viewport(const ViewportPrimitive&) {}
};

}  // namespace duvra::profile::render
