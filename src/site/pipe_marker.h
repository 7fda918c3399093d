#pragma once
// Pipe markers: 0.01 high texts at the midpoints of the sewer lines, through which the zone
// and package commands find the lines inside an outline.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "acad/records.h"
#include "cad/block.h"
#include "cad/entity.h"
#include "cad/value.h"
#include "command/feedback.h"

namespace duvra::site {

inline constexpr double kPipeMarkerHeight = 0.01;
// Half side of the square around a marker in which its line is searched.
inline constexpr double kPipeMarkerReach = 0.5;

// The items of a line's "SEWER" record that the zone commands share: the two areas and the two
// densities or populations.
inline constexpr std::array<std::size_t, 4> kSharedAreaItems{
    acad::layouts::SewerItem(&model::SewerLine::area1),
    acad::layouts::SewerItem(&model::SewerLine::area2),
    acad::layouts::SewerItem(&model::SewerLine::pop1),
    acad::layouts::SewerItem(&model::SewerLine::pop2)};
inline constexpr std::size_t kLastSharedAreaItem = std::ranges::max(kSharedAreaItems);
// The line's own number and its area zone in its "MAA" record.
inline constexpr std::size_t kLineNumberItem =
    acad::layouts::MaaItem(&acad::layouts::MaaFields::own);
inline constexpr std::size_t kZoneItem = acad::layouts::MaaItem(&acad::layouts::MaaFields::zone);

// The mean of the line's ends in x, y and z.
cad::Point3 Midpoint(const cad::Line& line);

// A marker with the given text at the line's midpoint, on the sewer layer.
cad::Text& AddPipeMarker(cad::Block& space, const cad::Line& line, std::string_view text,
                         std::string_view sewerLayer);

// The "TSEWER" record of a marker: item 1 the line's number, item 2 its length rounded to a
// whole number (halves to even), items 3 to 5 zero (item 3 the line's area, which no command
// fills).
cad::XData PipeMarkerRecord(double lineNumber, double lineLength);
inline constexpr std::size_t kMarkerLineNumberItem = 1;
inline constexpr std::size_t kMarkerLengthItem = 2;
inline constexpr std::size_t kMarkerAreaItem = 3;

// The marker of a numbered line: the line's number (from its "MAA" record) as its text and
// its "TSEWER" record.
cad::Text& AddNumberedPipeMarker(cad::Block& space, const cad::Line& line, const cad::XData& maa,
                                 std::string_view sewerLayer);

// Sets the areas and densities that the zone commands share onto a line (in its "SEWER" record)
// back to 0, and its zone index (in its "MAA" record) with them; a record too short to hold them
// is left alone.
void ClearSharedAreaValues(cad::Line& line);

// Region, Set Area and Set Package clear every text of the sewer layer before they mark the
// lines anew, the user's own texts there included: the log says how many went.
void LogSewerTextsErased(command::Feedback& feedback, std::int64_t erased);

}  // namespace duvra::site
