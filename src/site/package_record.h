#pragma once
// The construction package of a sewer line: the "PACKAGE" extended data on its LINE entity.
// Item 0 the application name, item 1 the package name ("0" = no package), items 2 to 20
// reserved (the number 0). Readers use item 1 only.

#include <optional>
#include <string>
#include <string_view>

#include "cad/entity.h"
#include "cad/value.h"

namespace duvra::site {

namespace package {
inline constexpr std::string_view kRecord = "PACKAGE";
inline constexpr std::string_view kNoPackage = "0";
inline constexpr std::size_t kItemCount = 21;
}  // namespace package

// The record of a line that belongs to no package.
cad::XData FreshPackageRecord();
// The record with item 1 set to the name (a record too short to hold item 1 is made whole).
void SetPackageName(cad::XData& record, std::string_view name);
// Item 1 of the line's record; nothing when the line has none.
std::optional<std::string> PackageNameOf(const cad::Entity& line);

}  // namespace duvra::site
