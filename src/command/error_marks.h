#pragma once
// The numbered error marks: every mark a command draws, by the number that is also its colour,
// with the text it logs. Where a mark's text carries values (a line number, a slope), `text` is
// its fixed head and the caller appends the values; an empty text logs nothing.

#include <string_view>

namespace duvra::command {

struct ErrorMark {
  int number = 0;
  std::string_view text;
};

namespace marks {
// Network definition and editing.
inline constexpr ErrorMark kNetConnection{1, "Net Connection Error #1"};
inline constexpr ErrorMark kNewSewerLine{1, "New Sewer Line"};
inline constexpr ErrorMark kIntersection{3, "intersection error (error #3)"};
inline constexpr ErrorMark kEndpoint{4, "Endpoint Error #4"};
inline constexpr ErrorMark kShortLine{40, "Error : Length <4"};
inline constexpr ErrorMark kSewerLoop{42, "Sewer in Loop  (Error #42)"};
inline constexpr ErrorMark kLineInLoop{42, "Error: Check line"};  // + number + " is in a loop"
inline constexpr ErrorMark kLoopInBranch{42, ""};                 // logged by the caller itself
inline constexpr ErrorMark kManyBranches{44, "Many Bransh (Error#44) "};
inline constexpr ErrorMark kMoreBranches{44, "More branches! (Error #44)"};
inline constexpr ErrorMark kSameStartName{47, "Error: Line"};  // + lines and the manhole name
inline constexpr ErrorMark kEditError{50, "Edit Error"};
// Ground elevations.
inline constexpr ErrorMark kNoGroundElevation{5, "Error Gr.El.=0 (Error #5)"};
inline constexpr ErrorMark kZeroLength{40, "Error : Length =0, Gr.Slope not checked"};
inline constexpr ErrorMark kRisingGround{51, "Error Gr.Slope <-.1 (error #51)"};
inline constexpr ErrorMark kSteepGround{151, "Gr.Slope <-.1"};
inline constexpr ErrorMark kGroundSlope{151, "Error #151 :Gr-Slope= "};  // + the slope
// Catchment zones and area polylines.
inline constexpr ErrorMark kMarkerCrossing{10, "Line intersection (error #10)"};
inline constexpr ErrorMark kNoPipeInZone{11, "No Pipe in Zone (Error #11)"};
inline constexpr ErrorMark kOpenBoundary{12, "Line intersection (error #12)"};
inline constexpr ErrorMark kBoundaryCrossing{13, "intersection error (error #13)"};
inline constexpr ErrorMark kPolylineOverlap{21, "Intersect Polyline(Error #21)"};
inline constexpr ErrorMark kNewAreaBlock{22, "New Area-block inserted #22"};
inline constexpr ErrorMark kNoDensity{23, "Density=0   (#23)"};
inline constexpr ErrorMark kArea2Differs{24, "Total Area2>Polyline.area   (#24)"};
inline constexpr ErrorMark kArea1Differs{25, "Total Area1>Polyline.area   (#24)"};
inline constexpr ErrorMark kSetAreaFailed{30, "Error #30"};
// Packages.
inline constexpr ErrorMark kUnfinishedPackage{210, "Set PACKAGE Error (Error #210)"};
// Design.
inline constexpr ErrorMark kFlowOverCapacity{49, "Q/Qf = "};  // + the ratio and the line
}  // namespace marks

}  // namespace duvra::command
