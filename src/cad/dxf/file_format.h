#pragma once
// Facts about the file layout shared by the reader and the writer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cad/geometry.h"

namespace duvra::dxf {

inline constexpr std::string_view kWrittenVersion = "AC1015";
inline constexpr std::string_view kWrittenCodePage = "ANSI_1252";
// Extended-data application that marks the closed polylines standing for a saved region.
inline constexpr std::string_view kRegionApplication = "CAD_REGION";

// Keys of Document::FileHandle for records the database does not model.
namespace file_handle {
inline constexpr std::string_view kVportTable = "VPORT";
inline constexpr std::string_view kViewTable = "VIEW";
inline constexpr std::string_view kUcsTable = "UCS";
inline constexpr std::string_view kDimStyleTable = "DIMSTYLE";
inline constexpr std::string_view kActiveVport = "VPORT/*Active";
inline constexpr std::string_view kStandardDimStyle = "DIMSTYLE/Standard";
inline constexpr std::string_view kGroupDictionary = "ACAD_GROUP";
inline constexpr std::string_view kLayoutDictionary = "ACAD_LAYOUT";
inline constexpr std::string_view kPaperViewport = "VIEWPORT/1";
// The polyline of loop `loop` (from 1; loop 0 carries the region's own handle) of a saved region.
std::string RegionLoop(std::uint64_t regionHandle, std::size_t loop);
}  // namespace file_handle

// Text alignment: automation number <-> (72 horizontal, 73/74 vertical).
struct AlignmentCodes {
  int horizontal = 0;
  int vertical = 0;
};
AlignmentCodes AlignmentToCodes(int alignment);
int AlignmentFromCodes(int horizontal, int vertical);

// Arbitrary-axis rule: the object coordinate system of an extrusion direction.
struct OcsAxes {
  cad::Point3 x, y, z;
};
OcsAxes ArbitraryAxes(const cad::Point3& extrusion);
cad::Point3 OcsToWcs(const OcsAxes& axes, const cad::Point3& p);
bool IsDefaultExtrusion(const cad::Point3& extrusion);

// The values the format defines for properties that records of several kinds hold. The reader
// reads a value outside them as the property's default for the kind of record, so that what is
// saved is taken as it is by every other reader.
// Lineweight (370): a standard width in 1/100 mm or -3, the default; an entity's may also be -1,
// by layer, or -2, by block. Outside them it reads as `fallback`.
struct LineweightRule {
  bool byLayerOrBlock = false;
  int fallback = 0;
};
inline constexpr int kLineweightDefault = -3;
inline constexpr int kLineweightByLayer = -1;
inline constexpr LineweightRule kEntityLineweight{true, kLineweightByLayer};
inline constexpr LineweightRule kLayerLineweight{false, kLineweightDefault};
bool IsSoundLineweight(std::int64_t weight, const LineweightRule& rule);
// Extrusion (210): a direction, which one of no length (or not finite) is not.
bool IsDirection(const cad::Point3& extrusion);
// Transparency (440): by block, or a level with its flag (0x02000000).
bool IsTransparency(std::int64_t value);

}  // namespace duvra::dxf
