#pragma once
// The drawing as project store: names of the records, layers and blocks, and the item layouts
// of the records that carry the network ("MAA", "SEWER", "ASBILT", "Diameter").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "acad/record_layout.h"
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

// --- The record layouts ------------------------------------------------------------------------
namespace layouts {

using layout::Item;
using layout::Kind;
using model::DiameterRow;
using model::SewerLine;

// "SEWER" on every sewer line (21 items with the application name): the design input and the
// designed values of the line.
inline constexpr std::array<Item<SewerLine>, 20> kSewerItems{{
    {1, Kind::Text, &SewerLine::fromManhole},
    {2, Kind::Text, &SewerLine::toManhole},
    {3, Kind::Real, &SewerLine::qAdd},
    {4, Kind::Real, &SewerLine::area1},
    {5, Kind::Real, &SewerLine::area2},
    {6, Kind::Real, &SewerLine::pop1},
    {7, Kind::Real, &SewerLine::pop2},
    {8, Kind::Text, &SewerLine::lateralName},
    {9, Kind::Real, &SewerLine::diameter},
    {10, Kind::Real, &SewerLine::slope},
    {11, Kind::Real, &SewerLine::minCover},
    {12, Kind::Real, &SewerLine::sewerItem12},
    {13, Kind::Real, &SewerLine::diaOption},
    {14, Kind::Real, &SewerLine::invertUp},
    {15, Kind::Text, &SewerLine::status},
    {16, Kind::Real},
    {17, Kind::Real},
    {18, Kind::Real},
    {19, Kind::Real},
    {20, Kind::Text},
}};
inline constexpr layout::Layout<SewerLine> kSewer{names::kSewer, names::kSewer, kSewerItems};

// "ASBILT" (read as "asbilt"; 21 items): the line as built. Draw Plan starts it from the design
// (the sources); Get Data reads it into the as-built members.
inline constexpr std::array<Item<SewerLine>, 20> kAsbuiltItems{{
    {1, Kind::Text, &SewerLine::asbuiltFrom, &SewerLine::fromManhole},
    {2, Kind::Text, &SewerLine::asbuiltTo, &SewerLine::toManhole},
    {3, Kind::Real},
    {4, Kind::Real},
    {5, Kind::Real},
    {6, Kind::Real},
    {7, Kind::Real, &SewerLine::asbuiltLength, &SewerLine::length},
    {8, Kind::Text, &SewerLine::asbuiltLateral, &SewerLine::lateralName},
    {9, Kind::Real, &SewerLine::asbuiltDiameter, &SewerLine::diameter},
    {10, Kind::Real, &SewerLine::asbuiltSlope, &SewerLine::slope},
    {11, Kind::Real, &SewerLine::asbuiltGround1, &SewerLine::groundUp},
    {12, Kind::Real, &SewerLine::asbuiltGround2, &SewerLine::groundDown},
    {13, Kind::Real},
    {14, Kind::Real, &SewerLine::asbuiltInvert1, &SewerLine::invertUp},
    {15, Kind::Text, &SewerLine::asbuiltMaterial},
    {16, Kind::Real},
    {17, Kind::Real},
    {18, Kind::Real},
    {19, Kind::Real},
    {20, Kind::Text},
}};
inline constexpr layout::Layout<SewerLine> kAsbuilt{names::kAsbuilt, names::kAsbuiltRead,
                                                    kAsbuiltItems};

// "Diameter" on each diameter circle (11 items): one row of the diameter table.
inline constexpr std::array<Item<DiameterRow>, 10> kDiameterItems{{
    {1, Kind::Real, &DiameterRow::diameter},
    {2, Kind::Real, &DiameterRow::minSlope},
    {3, Kind::Real, &DiameterRow::maxVelocity},
    {4, Kind::Real, &DiameterRow::maxHD},
    {5, Kind::Real, &DiameterRow::manningN},
    {6, Kind::Real, &DiameterRow::pipePrice},
    {7, Kind::Real, &DiameterRow::pipeConsCost},
    {8, Kind::Real, &DiameterRow::mhConsCost},
    {9, Kind::Real, &DiameterRow::baseDepth},
    {10, Kind::Real, &DiameterRow::costFactor},
}};
inline constexpr layout::Layout<DiameterRow> kDiameter{names::kDiameter, names::kDiameter,
                                                       kDiameterItems};

// What an "MAA" record holds: the line's own number and the numbers of its neighbours in the
// network (downstream, the main upstream line and up to three more upstream), its lateral rank
// (1 the main line), its sheet, the origin of its lateral and the area zone it lies in.
struct MaaFields {
  std::int32_t own = 0;
  std::int32_t down = 0;
  std::int32_t mainUp = 0;
  std::int32_t side1 = 0;
  std::int32_t side2 = 0;
  std::int32_t side3 = 0;
  std::int32_t lateralRank = 0;
  std::string sheet = "0";
  std::int32_t lateralOrigin = 0;
  std::string zone = "0";
  bool operator==(const MaaFields&) const = default;
};

// "MAA" on every sewer line (11 items).
inline constexpr std::array<Item<MaaFields>, 10> kMaaItems{{
    {1, Kind::Real, &MaaFields::own},
    {2, Kind::Real, &MaaFields::down},
    {3, Kind::Real, &MaaFields::mainUp},
    {4, Kind::Real, &MaaFields::side1},
    {5, Kind::Real, &MaaFields::side2},
    {6, Kind::Real, &MaaFields::side3},
    {7, Kind::Real, &MaaFields::lateralRank},
    {8, Kind::Text, &MaaFields::sheet},
    {9, Kind::Real, &MaaFields::lateralOrigin},
    {10, Kind::Text, &MaaFields::zone},
}};
inline constexpr layout::Layout<MaaFields> kMaa{names::kMaa, names::kMaa, kMaaItems};

// The position of a member's item in each record.
template <class T>
constexpr std::size_t SewerItem(T SewerLine::*member) {
  return layout::ItemOf(kSewer, member);
}
template <class T>
constexpr std::size_t AsbuiltItem(T SewerLine::*member) {
  return layout::ItemOf(kAsbuilt, member);
}
template <class T>
constexpr std::size_t MaaItem(T MaaFields::*member) {
  return layout::ItemOf(kMaa, member);
}

}  // namespace layouts

// The "Diameter" record of one row.
cad::XData DiameterRecord(const model::DiameterRow& row);
// The row a "Diameter" record describes; a cost class outside 1..5 becomes 1.
model::DiameterRow DiameterRowFromRecord(const cad::XData& record);

// The full records Draw Plan writes on a line (21, 21 and 11 items with the application name).
cad::XData SewerRecord(const model::SewerLine& line);
cad::XData AsbuiltRecord(const model::SewerLine& line);
// The lateral rank of a line (its "MAA" record's item; 1 the main line); none for no line, no
// record or a record too short to hold it.
std::optional<int> LateralRank(const cad::Line* line);
// The line number a line's "MAA" record gives (its own item, held as a whole number 1..count);
// none for a record too short, a text there or a number outside 1..count.
std::optional<std::int32_t> MaaLineNumber(const cad::XData& maa, std::int32_t count);

cad::XData MaaRecord(std::int32_t own, std::int32_t down, std::int32_t mainUp, std::int32_t side1,
                     std::int32_t side2);

}  // namespace duvra::acad
