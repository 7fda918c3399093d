#pragma once
// The designed values written back into the line records of the drawing, and the test that a
// record and its drawing line still belong together. Set Data and the profile designer's
// write-back share both.

#include <array>

#include "acad/records.h"
#include "cad/entity.h"
#include "cad/value.h"
#include "model/network.h"

namespace duvra::acad {

// True when the drawing line still lies where the record says: start to start and end to end,
// each coordinate less than one drawing unit apart (exactly 1 fails); z is not compared, and a
// line drawn the other way round fails.
bool EndPointMatch(const model::SewerLine& line, const cad::Point3& start, const cad::Point3& end);

// The designed values of a line, as its "SEWER" record holds them (texts at their full width).
inline constexpr std::array<layout::Member<model::SewerLine>, 10> kDesignSewerMembers = {
    &model::SewerLine::fromManhole, &model::SewerLine::toManhole, &model::SewerLine::qAdd,
    &model::SewerLine::diameter,    &model::SewerLine::slope,     &model::SewerLine::minCover,
    &model::SewerLine::sewerItem12, &model::SewerLine::diaOption, &model::SewerLine::invertUp,
    &model::SewerLine::status};
// The as-built values the design keeps: the two as-built ground levels and the as-built invert at
// the upper end.
inline constexpr std::array<layout::Member<model::SewerLine>, 3> kDesignAsbuiltMembers = {
    &model::SewerLine::asbuiltGround1, &model::SewerLine::asbuiltGround2,
    &model::SewerLine::asbuiltInvert1};

// The designed values of `line` into its "SEWER" record. Every other item keeps its value and
// every item its type code. The record holds at least kSewerRecordItems items.
void PutDesignIntoSewerRecord(const model::SewerLine& line, cad::XData& record);

// The as-built values the design keeps into the line's "asbilt" record. The record holds at least
// kAsbuiltRecordItems items.
void PutDesignIntoAsbuiltRecord(const model::SewerLine& line, cad::XData& record);

// Their items in each record, and the fewest items of the records above.
inline constexpr auto kDesignSewerPatch = layout::PatchOf(layouts::kSewer, kDesignSewerMembers);
inline constexpr auto kDesignAsbuiltPatch =
    layout::PatchOf(layouts::kAsbuilt, kDesignAsbuiltMembers);
inline constexpr std::size_t kSewerRecordItems = kDesignSewerPatch.highest + 1;
inline constexpr std::size_t kAsbuiltRecordItems = kDesignAsbuiltPatch.highest + 1;

}  // namespace duvra::acad
