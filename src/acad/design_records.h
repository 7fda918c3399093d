#pragma once
// The designed values written back into the line records of the drawing, and the test that a
// record and its drawing line still belong together. Set Data and the profile designer's
// write-back share both.

#include "cad/entity.h"
#include "cad/value.h"
#include "model/network.h"

namespace duvra::acad {

// True when the drawing line still lies where the record says: start to start and end to end,
// each coordinate less than one drawing unit apart (exactly 1 fails); z is not compared, and a
// line drawn the other way round fails.
bool EndPointMatch(const model::SewerLine& line, const cad::Point3& start, const cad::Point3& end);

// The designed values of `line` into its "SEWER" record: item 1 and 2 the manhole names (their
// full width), 3 the added flow, 9 the diameter, 10 the slope, 11 the minimum cover, 12 item 12,
// 13 the diameter option, 14 the upstream invert, 15 the flag letters (full width). Every other
// item keeps its value and every item its type code. The record holds at least 16 items.
void PutDesignIntoSewerRecord(const model::SewerLine& line, cad::XData& record);

// The as-built values the design keeps into the line's "asbilt" record: item 11 and 12 the two
// as-built ground levels, 14 the as-built invert at the upper end. The record holds at least 15
// items.
void PutDesignIntoAsbuiltRecord(const model::SewerLine& line, cad::XData& record);

// The fewest items of the records above.
inline constexpr std::size_t kSewerRecordItems = 16;
inline constexpr std::size_t kAsbuiltRecordItems = 15;

}  // namespace duvra::acad
