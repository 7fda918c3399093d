#pragma once
// The package scan (">>"): the distinct package names of the sewer lines, for the package list
// that Get Data loads by.

#include "acad/acad_context.h"
#include "command/outcome.h"

#include <string>
#include <vector>

namespace duvra::panel {

struct PackageScanResult {
  command::Outcome outcome = command::Outcome::Stopped;
  // "All", then every package name in the order of its first line (also after Esc or a failure:
  // the names found so far).
  std::vector<std::string> names{"All"};
};

// Reads the "PACKAGE" record of every line of the sewer layer and of "EDIT", polling Esc once per
// line. A line without the record ends the scan with a message naming it.
PackageScanResult ScanPackages(acad::AcadContext& context, const std::string& sewerLayer);

inline constexpr const char* kScanStatus = " Scan Package";

}  // namespace duvra::panel
