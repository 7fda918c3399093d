#pragma once
// Ground elevations of the manholes.
//
// Elv-set: every line start (and every outfall's end block) whose z is exactly 0 gets a ground
// elevation from the surveyed code texts on layer "ELEVATION": a code nearer than 2 is taken as
// it is, otherwise up to five codes per quadrant around the point are weighted by inverse squared
// distance. Every line start and end block is then labelled on layer "GELV" with its elevation.
//
// Gelv: puts the labels back onto both ends of every sewer line (z of start and end point), then
// marks the ends still at 0 (mark 5) and implausible ground slopes (marks 51 and 151).

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "acad/acad_context.h"
#include "command/error_marks.h"
#include "command/outcome.h"
#include "cad/geometry.h"

namespace duvra::site {

// Elv-set on the session's drawing. `sewerLayer` is the panel's sewer layer; `valueText` the
// panel's "Value :" box, whose leading number is the half-width of every point's search window
// (the box cannot change while the command runs, so it is read once).
command::Outcome InterpolateGroundElevations(acad::AcadContext& context,
                                             const std::string& sewerLayer,
                                             std::string_view valueText);

// Gelv on the session's drawing.
command::Outcome ApplyGelvTexts(acad::AcadContext& context, const std::string& sewerLayer);

namespace elevation {

inline constexpr std::string_view kCodeLayer = "ELEVATION";
inline constexpr std::string_view kLabelLayer = "GELV";
inline constexpr std::string_view kEndBlock = "endblock";
inline constexpr double kLabelHeight = 0.4;
inline constexpr int kUsedLabelColour = 120;
// A code text nearer than this is taken directly.
inline constexpr double kDirectDistance = 2.0;
// A single contributing code text is used only nearer than this.
inline constexpr double kSingleTextDistance = 10.0;

// Gelv's windows and match tolerances (x and y apart, strictly less).
inline constexpr double kStartWindow = 2.0;
inline constexpr double kStartTolerance = 0.2;
inline constexpr double kEndWindow = 1.0;
inline constexpr double kEndTolerance = 0.1;

inline constexpr std::string_view kNoElevation = command::marks::kNoGroundElevation.text;
inline constexpr std::string_view kRisingGround = command::marks::kRisingGround.text;
inline constexpr std::string_view kSteepGround = command::marks::kSteepGround.text;
inline constexpr std::string_view kZeroLength = command::marks::kZeroLength.text;
inline constexpr int kNoElevationMark = command::marks::kNoGroundElevation.number;
inline constexpr int kRisingGroundMark = command::marks::kRisingGround.number;
inline constexpr int kSteepGroundMark = command::marks::kSteepGround.number;
// A line without plan length has no slope; it gets the short-line mark of Edit instead.
inline constexpr int kZeroLengthMark = command::marks::kZeroLength.number;

using acad::kNeedDrawing;

// Quadrant of a code text around the point, from dx = text x - point x and dy = text y - point y:
// 1 (dx >= 0, dy >= 0), 2 (dx < 0, dy > 0), 3 (dx < 0, dy < 0), 4 (dx > 0, dy < 0); 0 for a
// text straight to the left or straight below, which takes no part.
int QuadrantOf(double dx, double dy);

// The candidates of one point: five slots in each of the four quadrants.
class CandidateTable {
 public:
  struct Slot {
    double x = 0.0, y = 0.0, elevation = 0.0;
    bool occupied = false;  // a code text at (0, 0) is a code like any other
  };
  struct Estimate {
    enum class Kind { None, Interpolated, SingleText } kind = Kind::None;
    double z = 0.0;
  };

  explicit CandidateTable(const cad::Point3& point) : point_(point) {}

  // Offers a code text at plan distance `distance` from the point (not nearer than 2). It takes
  // the first free slot of its quadrant; in a full quadrant it replaces the first of slots 1 to 4
  // that lies strictly farther than it, or is dropped. Slot 5 is never replaced.
  void Offer(double x, double y, double elevation, double distance);

  // Codes with an elevation above 0 at a distance above 0 contribute, in the order quadrant 1,
  // 3, 4, 2. Two or more: the weighted mean by 1/d^2, rounded to hundredths (halves to even).
  // One: its own elevation when nearer than 10. Otherwise none.
  Estimate Evaluate() const;

  const Slot& At(int quadrant, int slot) const;  // both counted from 1

 private:
  cad::Point3 point_;
  std::array<std::array<Slot, 5>, 4> slots_{};
};

// Ground slope of a line (positive where the ground falls along the flow); nullopt for a line
// without plan length.
std::optional<double> GroundSlope(const cad::Point3& start, const cad::Point3& end);

}  // namespace elevation

}  // namespace duvra::site
