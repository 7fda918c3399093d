#pragma once
// Lateral names: the text put before a lateral's own number, and the lateral block's definition.

#include <cstdint>
#include <string>

#include "cad/document.h"
#include "netedit/naming_options.h"

namespace duvra::netedit {

// A lateral's own number below 10 gets the short pad before it, from 10 on the long one:
// "0" and "" for every option but "Att01-01", which uses "-0" and "-".
struct LateralNamePads {
  std::string shortPad;
  std::string longPad;
  std::string Numbered(std::int32_t number) const;
};
LateralNamePads PadsForOption(LatnameOption option);

// "Latblock": attribute "LatralName" (prompt "Latname", default "0") and two circles.
void DefineLateralBlock(cad::Document& document);

}  // namespace duvra::netedit
