#pragma once
// The work layers and selection sets that Catchment Zones, Set Area and Set Package share, by the
// names other commands know them under.

#include <string_view>

namespace duvra::site::work {

// Layer names compare without regard to case, so these two are one layer: each command makes it
// (or moves lines onto it) with the spelling it has always used, which is the one a new layer
// takes.
inline constexpr std::string_view kTempLayer = "TEMP";
inline constexpr std::string_view kTempLayerLowerCase = "temp";

inline constexpr std::string_view kZoneSet = "TEST_SS1";
inline constexpr std::string_view kLineSet = "TEST_SSET2";
inline constexpr std::string_view kPointSet = "TEST_SS3";
inline constexpr std::string_view kTextSet = "reg_sset4";
inline constexpr std::string_view kBlockSet = "blk_sset4";

}  // namespace duvra::site::work
