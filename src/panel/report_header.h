#pragma once
// The header of the table window: the project's design criteria in 22 captions, two rows above
// the grid, so that every table shown or printed carries the basis of its flows.

#include "model/project_criteria.h"

#include <array>
#include <string>

namespace duvra::panel {

inline constexpr int kHeaderLabelCount = 22;
using HeaderCaptions = std::array<std::string, kHeaderLabelCount>;

// Captions before the first write.
HeaderCaptions InitialHeaderCaptions();

struct HeaderSource {
  const model::ProjectCriteria& criteria;
  bool excelMode = false;
  std::string drawingName;  // the active drawing's name
  std::string lastSetDate;
};

// Writes the captions into `captions`. A mode caption whose mode is none of 1..4 is left as it
// was, and so is the drawing name in Excel mode.
void WriteReportHeader(const HeaderSource& source, HeaderCaptions& captions);

}  // namespace duvra::panel
