#pragma once
// The drawing as project store: names of the records, layers and blocks, and the item layouts
// of the records that carry the network ("MAA", "SEWER", "ASBILT", "Diameter").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cad/entity.h"
#include "cad/value.h"
#include "model/network.h"

namespace duvra::acad {

namespace names {
inline constexpr std::string_view kMaa = "MAA";
inline constexpr std::string_view kSewer = "SEWER";
inline constexpr std::string_view kAsbuilt = "ASBILT";
inline constexpr std::string_view kAsbuiltRead = "asbilt";
inline constexpr std::string_view kPackage = "PACKAGE";
inline constexpr std::string_view kDiameter = "Diameter";

inline constexpr std::string_view kProjectLayer = "DUVRA";
inline constexpr std::string_view kMarkerText = "DUVRA";
inline constexpr std::string_view kEditLayer = "EDIT";
inline constexpr std::string_view kInOutBlock = "IN-OUT";
}  // namespace names

// A sewer layer is one whose name's first five characters, upper-cased, are "SEWER".
bool IsSewerLayerName(std::string_view name);

// The project marker is a TEXT reading "DUVRA" in any letter case; of the texts on layer "DUVRA",
// the first in drawing order that is one carries the project's records.
bool IsProjectMarker(const cad::Entity& entity);

// Item k of a record as a 32-bit float / a 16-bit integer (halves to even, saturated).
// Absent records and missing items raise the drawing's errors (TypeMismatch, SubscriptOutOfRange).
float ItemFloat(const cad::XData& record, std::size_t k);
std::int16_t ItemInt16(const cad::XData& record, std::size_t k);
// Raises SubscriptOutOfRange when the record holds fewer than items 0..highestItem.
void RequireItems(const cad::XData& record, std::size_t highestItem, std::string_view what);

// The "Diameter" record of one row: item 1 diameter, 2 minimum slope, 3 maximum velocity,
// 4 maximum h/D, 5 Manning n, 6 pipe price, 7 pipe construction cost, 8 manhole cost,
// 9 base depth, 10 cost class.
cad::XData DiameterRecord(const model::DiameterRow& row);
// The row a "Diameter" record describes; a cost class outside 1..5 becomes 1.
model::DiameterRow DiameterRowFromRecord(const cad::XData& record);

// The full records Draw Plan writes on a line (21, 21 and 11 items with the application name).
cad::XData SewerRecord(const model::SewerLine& line);
cad::XData AsbuiltRecord(const model::SewerLine& line);
// The lateral rank of a line (item 7 of its "MAA" record; 1 the main line); none for no line, no
// record or a record too short to hold it.
std::optional<int> LateralRank(const cad::Line* line);

cad::XData MaaRecord(std::int32_t own, std::int32_t down, std::int32_t mainUp, std::int32_t side1,
                     std::int32_t side2);

}  // namespace duvra::acad
