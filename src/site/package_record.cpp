/*
 * Builds, renames and reads package records in memory; storing a changed record on its line is
 * left to the caller.
 */
#include "site/package_record.h"

namespace duvra::site {

cad::XData FreshPackageRecord() {
  cad::XData record;
  record.Append(cad::xdata::kAppName, std::string(package::kRecord));
  record.Append(cad::xdata::kText, std::string(package::kNoPackage));
  for (std::size_t k = 2; k < package::kItemCount; ++k) record.Append(cad::xdata::kText, 0.0);
  return record;
}

void SetPackageName(cad::XData& record, std::string_view name) {
  // An empty record has no item 1, so without this step the two writes below would run past its
  // end.
  if (record.Size() < 2) record = FreshPackageRecord();
  record.codes[1] = cad::xdata::kText;
  record.values[1] = std::string(name);
}

std::optional<std::string> PackageNameOf(const cad::Entity& line) {
  const cad::XData record = line.GetXData(package::kRecord);
  if (record.Size() < 2) return std::nullopt;
  return record.Text(1);
}

}  // namespace duvra::site
